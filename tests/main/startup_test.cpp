// Start-up before the window: the `defaults` writes, the housekeeping report, the background
// start-up thread, and the menu bar's table with its "menu-action" payloads.
#include "main/startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "main/menu.h"
#include "main/startup_tasks.h"
#include "support/dispatch_harness.h"
#include "support/recording_fake.h"
#include "support/temp_home.h"

namespace gl {
namespace {

using namespace std::chrono_literals;

// Each call must run the program once per key whatever that run returns: the fake exits 3, yet
// every key is still written. Nothing is remembered between calls, so two calls give twice the
// table's length in runs.
TEST(Defaults, TwelveWritesInOrderWithFiveArguments) {
  testing::TempHome env;
  const auto bin = env.root() / "bin";
  testing::RecordingFake defaults(bin, "defaults", "exit 3");
  testing::PathPrepend path(bin);

  startup::write_defaults();
  startup::write_defaults();

  const auto runs = defaults.runs();
  const std::size_t keys = startup::kDefaultsKeys.size();
  ASSERT_EQ(runs.size(), 2 * keys);
  // The modulo maps the second call's runs back onto the table: with 12 keys, run 12 is key 0
  // again and run 23 is key 11.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].args,
              (std::vector<std::string>{"write", "com.grainledger.desktop",
                                        startup::kDefaultsKeys[i % keys], "-bool", "false"}));
  }
  // The loop takes its expected keys from the same table and would pass with any contents, so the
  // two ends are spelled out here to pin the table itself.
  EXPECT_EQ(std::string(startup::kDefaultsKeys.front()), "NSAutomaticSpellingCorrectionEnabled");
  EXPECT_EQ(std::string(startup::kDefaultsKeys.back()), "WebGrammarCheckingEnabled");
}

TEST(Defaults, AMissingProgramIsIgnored) {
  testing::TempHome env;
  const auto bin = env.root() / "bin";
  // A `defaults` that is gone after its fifth run: the other seven keys are passed over.
  testing::RecordingFake defaults(
      bin, "defaults",
      "echo x >> \"$0.count\"; set -- $(/bin/cat \"$0.count\"); [ $# -ge 5 ] && /bin/rm \"$0\"; "
      "exit 0");
  // PATH is replaced, not prepended to, so that once the script has deleted itself no system
  // `defaults` can answer in its place. That is also why the script calls cat and rm by full path.
  // It adds one line to its count file per run and splits that file into arguments, so $# is the
  // number of runs so far.
  testing::ScopedEnv path("PATH", bin.string());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  startup::write_defaults();
  startup::write_defaults();  // none at all
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a missing program says nothing";
  EXPECT_FALSE(std::filesystem::exists(defaults.path()));
  EXPECT_EQ(defaults.runs().size(), 5u) << "looked up anew for every key";
}

TEST(StartupHousekeeping, ReportGoesToStandardErrorAsOneLine) {
  struct Case {
    const char* name;
    Result<std::vector<std::string>> outcome;
    const char* printed;
  };
  const Case cases[] = {
      {"nothing changed", std::vector<std::string>{}, ""},
      {"one change", std::vector<std::string>{"removed presets/cameras.json"},
       "Preset housekeeping: removed presets/cameras.json\n"},
      {"two changes",
       std::vector<std::string>{"renamed a b.txt -> a_b.txt", "rewrote icon in film_x.txt"},
       "Preset housekeeping: renamed a b.txt -> a_b.txt; rewrote icon in film_x.txt\n"},
      {"failure", fail("Permission denied (os error 13)"),
       "Preset housekeeping failed: Permission denied (os error 13)\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    startup::report_housekeeping(c.outcome, err);
    EXPECT_EQ(err.str(), c.printed) << c.name;
  }
}

// The step counter proves the order: the first task moves it only from 0 to 1, the third only from
// 1 to 2. Were the third to run first, it would find 0 and do nothing, and the count would stop at
// 1.
TEST(BackgroundTasks, RunOnceInOrderOffTheCallingThread) {
  testing::Backend backend;
  std::atomic<int> step = 0;
  std::atomic<bool> other_thread = false;
  const auto caller = std::this_thread::get_id();
  std::vector<startup::BackgroundTask> tasks;
  tasks.emplace_back([&](const App&) {
    other_thread = std::this_thread::get_id() != caller;
    if (step == 0) step = 1;
  });
  // An exception that leaves a thread's function ends the process, so this one has to be caught
  // around its own task for the third still to run.
  tasks.emplace_back([&](const App&) { throw std::runtime_error("a failing task"); });
  tasks.emplace_back([&](const App&) {
    if (step == 1) step = 2;
  });
  startup::start_background_tasks(backend.app, std::move(tasks));
  // There is no handle to join, so the test polls for at most 200 waits of 10 ms, about two
  // seconds, and leaves once the step is 2. The first task sets other_thread before the step, so
  // its value is settled by then.
  for (int i = 0; i < 200 && step != 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(step, 2);
  EXPECT_TRUE(other_thread);
}

TEST(MenuBar, SubmenusItemsAndAccelerators) {
  using Kind = window::MenuEntry::Kind;
  const auto bar = menu::menu_bar();
  std::vector<std::string> titles;
  std::string items;
  for (const auto& submenu : bar) {
    titles.push_back(submenu.title);
    items += submenu.title + ":";
    for (const auto& entry : submenu.entries) {
      // Only custom entries show their id, the string handle_menu_event takes; quit shows its
      // label alone and the editing entries just their kind.
      switch (entry.kind) {
        case Kind::kSeparator:
          items += " |";
          break;
        case Kind::kCustom:
          items += " " + entry.id + "=" + entry.label;
          break;
        case Kind::kQuit:
          items += " quit=" + entry.label;
          break;
        case Kind::kCopy:
          items += " copy";
          break;
        case Kind::kPaste:
          items += " paste";
          break;
        case Kind::kCut:
          items += " cut";
          break;
        case Kind::kSelectAll:
          items += " select-all";
          break;
      }
      if (!entry.accelerator.empty()) items += "[" + entry.accelerator + "]";
    }
    items += "\n";
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"GrainLedger", "File", "Edit", "Tools", "Help"}));
  EXPECT_EQ(
      items,
      "GrainLedger: settings=Settings...[<Control>comma] manage_account=Manage Account | "
      "quit=Quit GrainLedger\n"
      "File: import_photos=Import Photos...[<Control>i] | start_over=Start Over...[<Control>n]\n"
      "Edit: copy paste cut select-all\n"
      "Tools: camera_presets=Camera Presets film_presets=Film Presets "
      "lens_presets=Lens Presets | film_types=Film Types film_formats=Film Formats "
      "camera_sizes=Camera Frame Sizes | erase_metadata=Erase Metadata "
      "meta_rename=RodiVudivu | lightroom_plugin=Lightroom Plugin\n"
      "Help: about=About GrainLedger | documentation=Documentation diagnostics=Diagnostics\n");
}

TEST(MenuEvents, PayloadPerIdAndNothingForOthers) {
  struct Case {
    const char* id;
    const char* payload;  // compact JSON; nullptr: no event
  };
  // Most ids are sent as a bare JSON string, the preset and tool ids as an object whose tab is not
  // spelled like the id: camera_presets gives "cameras". Every custom id of the menu bar test
  // above has a row here, so a new entry needs both tables changed. Matching is case-sensitive, as
  // "Settings" shows.
  const Case cases[] = {
      {"settings", "\"settings\""},
      {"manage_account", "\"manage_account\""},
      {"import_photos", "\"import_photos\""},
      {"start_over", "\"start_over\""},
      {"film_types", "\"film_types\""},
      {"film_formats", "\"film_formats\""},
      {"camera_sizes", "\"camera_sizes\""},
      {"about", "\"about\""},
      {"documentation", "\"documentation\""},
      {"diagnostics", "\"diagnostics\""},
      {"camera_presets", R"({"action":"tools","tab":"cameras"})"},
      {"film_presets", R"({"action":"tools","tab":"films"})"},
      {"lens_presets", R"({"action":"tools","tab":"lenses"})"},
      {"erase_metadata", R"({"action":"tools","tab":"erase"})"},
      {"meta_rename", R"({"action":"tools","tab":"rename"})"},
      {"lightroom_plugin", R"({"action":"tools","tab":"plugin"})"},
      {"Settings", nullptr},
      {"quit", nullptr},
      {"", nullptr},
  };
  testing::Backend backend;
  for (const auto& c : cases) {
    // The backend is shared by all cases; without this the count would include the events of
    // earlier ids.
    backend.events.clear();
    menu::handle_menu_event(backend.app, c.id);
    if (!c.payload) {
      EXPECT_TRUE(backend.events.empty()) << c.id;
      continue;
    }
    ASSERT_EQ(backend.events.size(), 1u) << c.id;
    EXPECT_EQ(backend.events[0].name, "menu-action");
    EXPECT_EQ(json::write_compact(backend.events[0].payload), c.payload) << c.id;
  }
}

}  // namespace
}  // namespace gl
