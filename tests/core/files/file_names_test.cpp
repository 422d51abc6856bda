// The rule of blank file names, over the table of cases the page's tests read too.
#include "core/files/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files/fs.h"
#include "core/json/json.h"

namespace gl::file_names {
namespace {

TEST(BlankFileNames, TheCasesBothSidesRead) {
  const auto table =
      fs::read_file(std::filesystem::path(GL_TESTS_DIR) / "core/files/blank_names.json");
  ASSERT_TRUE(table.ok());
  const auto parsed = json::parse(*table);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const json::Value& cases = parsed->at("cases");
  ASSERT_GT(cases.size(), 20u);
  for (const json::Value& c : cases) {
    const std::string name = c.at("name").get<std::string>();
    EXPECT_EQ(is_blank(name), c.at("blank").get<bool>())
        << json::write_compact(c.at("name")) << ": " << c.at("why").get<std::string>();
  }
}

// Bytes the page never sees: names that are not UTF-8 come only from the file system.
TEST(BlankFileNames, BytesThatAreNotUtf8AreNotBlank) {
  EXPECT_FALSE(is_blank("\xFF.jpg"));
  EXPECT_FALSE(is_blank(". \xC2.jpg"));  // a no-break space cut short
  EXPECT_TRUE(is_blank(". .\xFF"));      // the extension is not looked into
}

}  // namespace
}  // namespace gl::file_names
