// The shell's own operations that the page may ask for (dialogs, the opener, the title):
// the one list of what the page is granted besides commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/answer.h"
#include "core/json/json.h"

struct _GtkFileFilter;

namespace gl::window {

class Shell;

/// A file chooser filter from the page's { name, extensions } (extensions without the dot,
/// matched in any letter case; "*" matches every file). The caller owns the floating ref.
_GtkFileFilter* make_file_filter(const json::Value& entry);

/// Runs the operation `name` (one of wire::kShellOps) with `args`, answering through `respond`
/// exactly once (dialogs answer when the user closes them). A name outside the list answers
/// "Shell operation {} is not allowed". Main thread only.
void run_shell_op(Shell& shell, const std::string& name, const json::Value& args,
                  Responder respond);

/// The operations run_shell_op knows, in its table's order.
std::vector<std::string_view> shell_op_names();

}  // namespace gl::window
