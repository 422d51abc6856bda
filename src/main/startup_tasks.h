// Start-up work that runs once per launch: the tidying before the first command, which the
// window and the command-line tool share, and the tasks off the main thread after the window
// has opened.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

namespace gl {

class App;
namespace storage {
class Storage;
}

namespace startup {

/// The tidying every start runs once the store is open, before the first command: the preset
/// housekeeping, reported on `err` (report_housekeeping), then the removal of the temporary
/// files that copies and conversions outside the app folders left behind when a crash or a
/// kill cut them short (only those the journal records, only when their writer is gone).
void tidy_at_start(const storage::Storage& store, std::ostream& err);

/// One piece of background start-up housekeeping; it reports nothing.
using BackgroundTask = std::function<void(const App& app)>;

/// The tasks the one detached start-up thread runs, in order. This is where a group adds its
/// start-up housekeeping (the preview-cache prune belongs here).
std::vector<BackgroundTask> background_tasks();

/// Starts one detached thread running `tasks` in order with `app`, and returns at once;
/// nothing waits for it. Starts nothing when `tasks` is empty. A thread that cannot be
/// created is left out silently: nothing depends on the housekeeping.
void start_background_tasks(const App& app, std::vector<BackgroundTask> tasks);

}  // namespace startup
}  // namespace gl
