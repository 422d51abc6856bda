// What a host gives back for one call of the page: the answer record or the error text,
// delivered once through a responder that any thread may call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/result.h"

namespace gl {

using Answer = Result<json::Ordered>;
/// Accepts exactly one answer; callable from any thread.
using Responder = std::function<void(Answer)>;

/// "Command {} not found": what a host answers for a name no command has.
std::string command_not_found_text(std::string_view name);

}  // namespace gl
