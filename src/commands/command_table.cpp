// Routing of one invocation to its command, on the calling thread or on a worker.
#include "commands/command_table.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "core/runtime.h"

namespace gl {

// Keeps the declared commands by name and takes one invocation from its name to its answer.
// dispatch looks up the entry, asks the app for what that command is granted, then runs the entry
// at once or on a worker. Both ways pass through run_guarded, so an escaping exception still ends
// in an answer. The detail functions give the header's argument decoding its NUL check and its
// error wording.
const std::string_view kNulInPathText = "file name contained an unexpected NUL byte";

namespace detail {
// Recurses through arrays and objects and stops at the first hit. Object names count as well as
// values; numbers, booleans and null fall through to false.
bool holds_nul(const json::Value& value) {
  auto nul_in = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (value.is_string()) return nul_in(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& item : value) {
      if (holds_nul(item)) return true;
    }
  }
  if (value.is_object()) {
    for (const auto& [name, item] : value.items()) {
      if (nul_in(name) || holds_nul(item)) return true;
    }
  }
  return false;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}
// A missing key nests both texts: "invalid args `message` for command `debug_log`: command
// debug_log missing required key message".
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}
}  // namespace detail

namespace {
// Runs one command; an escaping exception becomes its text (guards it unwound through have
// poisoned their objects by then).
Answer run_guarded(const CommandTable::Entry& entry, App& app, const json::Value& args) {
  try {
    return entry.run(app, args);
  } catch (const std::exception& e) {
    return fail(std::string("command ") + entry.name + " failed: " + e.what());
  } catch (...) {
    return fail(std::string("command ") + entry.name + " failed");
  }
}
}  // namespace

void CommandTable::insert(Entry entry) {
  // Copied first, because the entry is moved from below and the error text still needs the name.
  std::string name = entry.name;
  if (!entries_.emplace(name, std::move(entry)).second)
    throw std::logic_error("command declared twice: " + name);
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

bool CommandTable::dispatch(App& app, std::string_view name, json::Value args,
                            Responder respond) const {
  const Entry* entry = find(name);
  // Leaves before `respond` is touched, so the caller still has to answer an unknown name.
  if (!entry) return false;
  App& granted = app.granted_to(entry->name, entry->inject);
  if (entry->mode == Mode::kSync) {
    respond(run_guarded(*entry, granted, args));
    return true;
  }
  // The worker decodes the arguments; the caller decodes nothing.
  auto shared_args = std::make_shared<json::Value>(std::move(args));
  // The task holds the entry by pointer and the app by reference, so the table and the app must
  // outlive it. Map nodes stay put, so later inserts do not move the entry.
  app.runtime().spawn([entry, &granted, shared_args, respond = std::move(respond)] {
    respond(run_guarded(*entry, granted, *shared_args));
  });
  return true;
}

}  // namespace gl
