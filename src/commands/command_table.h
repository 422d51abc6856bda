// The command table: every command declared once with its name, how it runs, its typed
// arguments in decode order and the shared objects it is given. The dispatcher decodes from
// this table, so argument errors read the same for every command.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/app.h"
#include "core/answer.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/json/record_keys.h"
#include "core/result.h"

namespace gl {

enum class Mode { kSync, kAsync };

/// One argument: its key and, through T, its reader. std::optional<T> is an optional argument.
/// A path argument refuses every text inside it that holds a NUL byte before its command runs:
/// the system calls would read the path only up to the NUL, a different file.
template <class T>
struct Arg {
  std::string_view key;
  bool path = false;
};
template <class T>
constexpr Arg<T> arg(std::string_view key) {
  return {key};
}
/// A path, a list of paths or a record of paths (every text inside counts as one).
template <class T = std::string>
constexpr Arg<T> path_arg(std::string_view key) {
  return {key, true};
}

/// "file name contained an unexpected NUL byte": the reason a path argument is refused.
extern const std::string_view kNulInPathText;

namespace detail {
template <class T>
struct IsOptionalArg : std::false_type {};
template <class T>
struct IsOptionalArg<std::optional<T>> : std::true_type {};

std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);
/// Whether any text in `value` (a key or a string, at any depth) holds a NUL byte.
bool holds_nul(const json::Value& value);

/// Decodes one argument; a failure is the whole "invalid args …" text.
template <class T>
Result<T> decode_arg(std::string_view command, std::string_view key, bool path,
                     const json::Value& args) {
  auto found = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || found == args.end()) {
    if constexpr (IsOptionalArg<T>::value) {
      return T{};
    } else {
      return fail(invalid_args_text(command, key, missing_key_text(command, key)));
    }
  }
  if (path && holds_nul(*found)) return fail(invalid_args_text(command, key, kNulInPathText));
  auto decoded = json::from_value<T>(*found);
  if (!decoded) return fail(invalid_args_text(command, key, decoded.error()));
  return std::move(decoded).value();
}

template <class R>
struct ResultValue;
template <class R, class E>
struct ResultValue<Result<R, E>> {
  using type = R;
};

template <class R>
Answer to_answer(Result<R>&& result) {
  if (!result) return result.failure();
  if constexpr (std::is_same_v<R, json::Ordered>) {
    return std::move(result).value();
  } else {
    return json::to_json(result.value());
  }
}
inline Answer to_answer(Result<void>&& result) {
  if (!result) return result.failure();
  return json::Ordered();
}

/// Decodes every argument in order, stopping at the first failure, then calls the handler.
template <class F, class... Args, std::size_t... I>
Answer decode_and_call(std::string_view command, const std::tuple<Arg<Args>...>& keys,
                       const json::Value& args, App& app, F& handler, std::index_sequence<I...>) {
  (void)command, (void)keys, (void)args;  // unused by commands without arguments
  std::tuple<std::optional<Args>...> values;
  std::optional<Failure> failure;
  (
      [&] {
        if (failure) return;
        auto decoded =
            decode_arg<Args>(command, std::get<I>(keys).key, std::get<I>(keys).path, args);
        if (!decoded) {
          failure = decoded.failure();
          return;
        }
        std::get<I>(values).emplace(std::move(decoded).value());
      }(),
      ...);
  if (failure) return *failure;
  return to_answer(handler(app, std::move(*std::get<I>(values))...));
}
}  // namespace detail

class CommandTable {
 public:
  struct Entry {
    std::string name;
    Mode mode;
    unsigned inject;
    std::vector<std::string> keys;
    /// The records its arguments and its answer carry, nested ones included.
    std::vector<json::RecordKeys> records;
    /// Decodes `args`, runs the command and returns its answer (on the calling thread).
    std::function<Answer(App&, const json::Value& args)> run;
  };

  /// Declares one command. `handler(App&, Args&&...)` returns Result<R> (R written by its
  /// codec, Result<void> as null). Declaring a name twice is a programming error.
  template <class... Args, class F>
  void add(std::string name, Mode mode, unsigned inject, std::tuple<Arg<Args>...> keys, F handler) {
    Entry entry;
    entry.name = name;
    entry.mode = mode;
    entry.inject = inject;
    std::apply([&](const auto&... a) { (entry.keys.emplace_back(a.key), ...); }, keys);
    (json::RecordsOf<Args>::collect(entry.records), ...);
    using Answered = typename detail::ResultValue<std::invoke_result_t<F&, App&, Args&&...>>::type;
    json::RecordsOf<Answered>::collect(entry.records);
    entry.run = [name, keys, handler = std::move(handler)](App& app,
                                                           const json::Value& args) mutable {
      return detail::decode_and_call(name, keys, args, app, handler,
                                     std::index_sequence_for<Args...>{});
    };
    insert(std::move(entry));
  }

  /// Handles one invocation. Unknown name: returns false and sends nothing. Otherwise the
  /// answer goes through `respond` exactly once: at once for a synchronous command, from a
  /// worker when an asynchronous one ends. An exception escaping a handler answers its text.
  bool dispatch(App& app, std::string_view name, json::Value args, Responder respond) const;

  const Entry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  void insert(Entry entry);
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace gl
