// The headers nearly every source of the back end includes, compiled once for the fuzz build
// (with their templates instantiated and their inline code emitted once, into the header's
// own object), so that no source parses and compiles them again.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/result.h"
