// The start-up tidying, the background start-up tasks and the detached thread that runs them.
#include "main/startup_tasks.h"

#include <system_error>
#include <thread>
#include <utility>

#include "commands/app.h"
#include "commands/previews/previews.h"
#include "core/safe_write/pending_journal.h"
#include "main/startup.h"
#include "platform/pending_journal_dir.h"
#include "storage/storage.h"

namespace gl::startup {

void tidy_at_start(const storage::Storage& store, std::ostream& err) {
  report_housekeeping(store.migrate_presets(), err);
  fs::remove_journaled_temporaries(platform::pending_journal_dir());
}

std::vector<BackgroundTask> background_tasks() {
  std::vector<BackgroundTask> tasks;
  // Each group's start-up housekeeping is one emplace_back here.
  tasks.emplace_back([](const App& app) { previews::prune_preview_cache(app); });
  return tasks;
}

void start_background_tasks(const App& app, std::vector<BackgroundTask> tasks) {
  if (tasks.empty()) return;
  try {
    std::thread([&app, tasks = std::move(tasks)] {
      for (const auto& task : tasks) {
        try {
          task(app);
        } catch (...) {
          // Housekeeping that fails leaves things as they were; nobody waits for its outcome.
        }
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the housekeeping waits for the next launch.
  }
}

}  // namespace gl::startup
