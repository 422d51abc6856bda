// The open and save dialogs' filters, as GTK applies them to file names.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "core/json/json.h"
#include "platform/window/shell_ops.h"

namespace gl::window {
namespace {

// Builds each filter from a parsed JSON entry with make_file_filter, then tries names on it
// through the passes helper. The helper fills in a GtkFileFilterInfo by hand, so no dialog is
// opened and no file has to exist. Its contains flags tell GTK which fields are set, which is why
// both the full path and the display name are given.
bool passes(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
  const std::string path = std::string("/scans/") + name;
  info.filename = path.c_str();
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(FileFilter, MatchesTheExtensionsInAnyLetterCaseOnly) {
  auto entry = json::parse(R"({"name": "Images", "extensions": ["jpg", "CR2", "tiff"]})");
  ASSERT_TRUE(entry);
  GtkFileFilter* filter = make_file_filter(*entry);
  // A new filter has a floating reference; sinking it makes the test the owner, so the unref at
  // the end frees it.
  g_object_ref_sink(filter);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Images");
  struct Case {
    const char* name;
    bool passes;
  };
  const Case cases[] = {
      {"frame.jpg", true}, {"FRAME.JPG", true},  {"frame é.Jpg", true}, {"scan.cr2", true},
      {"scan.Cr2", true},  {"page.TIFF", true},  {"frame.jpeg", false}, {"frame.jpg.txt", false},
      {"jpg", false},      {"notes.txt", false}, {"page.tif", false},
  };
  for (const auto& c : cases) EXPECT_EQ(passes(filter, c.name), c.passes) << c.name;
  g_object_unref(filter);
}

TEST(FileFilter, StarMatchesEverything) {
  auto entry = json::parse(R"({"name": "All", "extensions": ["*"]})");
  ASSERT_TRUE(entry);
  GtkFileFilter* filter = make_file_filter(*entry);
  g_object_ref_sink(filter);
  EXPECT_TRUE(passes(filter, "anything.bin"));
  g_object_unref(filter);
}

}  // namespace
}  // namespace gl::window
