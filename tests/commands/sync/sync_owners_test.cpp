// Which recorded document each local preset belongs to: by its own key, by its content under
// another key, what a preset edited here keeps, and what the pull just decided.
#include "commands/sync/sync_owners.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace gl::sync {
namespace {

TEST(OwnersTest, EachPresetGetsTheDocumentItBelongsTo) {
  struct Case {
    const char* name;
    std::vector<PresetIdentity> presets;
    DocStates records;
    std::set<std::string> first;
    std::vector<std::string> paths;  // "*" after a path given by its record
  };
  const DocState h0{1, "h0"};
  const DocState h1{1, "h1"};
  const Case cases[] = {
      {"nothing recorded", {{"films", "k", "h1"}}, {}, {}, {"films/k"}},
      {"its own key's record with its content",
       {{"films", "k", "h1"}},
       {{"films/k", h1}},
       {},
       {"films/k*"}},
      {"another key's record with its content",
       {{"films", "k", "h1"}},
       {{"films/d", h1}},
       {},
       {"films/d*"}},
      {"another collection's record with its content",
       {{"films", "k", "h1"}},
       {{"lenses/d", h1}},
       {},
       {"films/k"}},
      {"the configuration's record with its content",
       {{"films", "k", "h1"}},
       {{"config/custom_config", h1}},
       {},
       {"films/k"}},
      {"a record without a payload",
       {{"films", "k", "h1"}},
       {{"films/k", DocState{3, ""}}},
       {},
       {"films/k"}},
      // The preset edited here keeps its key's document; the other one, of that document's old
      // content, does not take it.
      {"a preset edited here",
       {{"films", "k", "h2"}, {"films", "other", "h1"}},
       {{"films/k", h1}},
       {},
       {"films/k", "films/other"}},
      {"two presets of one content, two documents",
       {{"films", "k", "h1"}, {"films", "k", "h1"}},
       {{"films/k", h1}, {"films/d", h1}},
       {},
       {"films/k*", "films/d*"}},
      // The second preset holds its key's document's content; the first, edited here, would
      // be left under that key beside it, so the second goes to the other document of its
      // content instead.
      {"a preset left under its own key",
       {{"films", "k", "h1"}, {"films", "k", "h0"}},
       {{"films/k", h0}, {"films/d", h0}},
       {},
       {"films/k", "films/d*"}},
      {"two documents of one content, one preset",
       {{"films", "k", "h0"}},
       {{"films/k", h0}, {"films/d", h0}},
       {},
       {"films/k*"}},
      {"two documents of one content, the pull's first",
       {{"films", "k", "h0"}},
       {{"films/k", h0}, {"films/d", h0}},
       {"films/d"},
       {"films/d*"}},
      // What the pull decided stays, even where another preset is left under that key.
      {"the pull's document is kept",
       {{"films", "k", "h1"}, {"films", "k", "h2"}, {"films", "k", "h2"}},
       {{"films/k", h1}, {"films/d", h1}},
       {"films/k"},
       {"films/k*", "films/k", "films/k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (const Owner& owner : owners(c.presets, c.records, c.first)) {
      paths.push_back(owner.path + (owner.by_record ? "*" : ""));
    }
    EXPECT_EQ(paths, c.paths);
  }
}

}  // namespace
}  // namespace gl::sync
