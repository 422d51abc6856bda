// Start-up work that runs once per launch off the main thread, after the window has opened.
#pragma once

#include <functional>
#include <vector>

namespace gl {

class App;

namespace startup {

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
