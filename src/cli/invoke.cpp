// `grainledger-cli invoke NAME [ARGS_JSON]`: one command through the dispatcher.
#include <atomic>
#include <optional>

#include "cli/cli.h"
#include "core/json/json.h"

namespace gl::cli {

namespace {
constexpr const char* kUsageText = "usage: grainledger-cli invoke NAME [ARGS_JSON]";
constexpr const char* kBadJsonText = "Invalid arguments JSON: ";
constexpr const char* kNotObjectText = "Arguments must be a JSON object";
}  // namespace

int run_invoke(const std::vector<std::string>& args) {
  Console console;
  // `main` has already dropped the word "invoke", so args[0] is the command's name and args[1], if
  // given, its JSON.
  if (args.empty() || args.size() > 2) {
    console.err_line(kUsageText);
    return kUsageExit;
  }
  json::Value call_args = json::Value::object();
  if (args.size() == 2) {
    auto parsed = json::parse(args[1]);
    if (!parsed) {
      console.err_line(kBadJsonText + parsed.error());
      return kUsageExit;
    }
    if (!parsed->is_object()) {
      console.err_line(kNotObjectText);
      return kUsageExit;
    }
    call_args = std::move(parsed).value();
  }

  // Opened only once the arguments have passed, so a usage mistake never runs the start-up tidying
  // of the store.
  auto host = open_host(console);
  if (!host) return kStartupFailedExit;
  std::atomic<bool> answered = false;
  std::optional<Answer> answer;
  std::mutex answer_mutex;
  host->invoke(args[0], std::move(call_args), [&](Answer result) {
    {
      std::lock_guard lock(answer_mutex);
      answer.emplace(std::move(result));
    }
    // Set after the answer is stored and before the wake: the loop below tests this flag, and
    // woken earlier it could find it still false and wait on.
    answered = true;
    host->main_queue().wake();
  });
  host->main_queue().run_until([&] { return answered.load(); });

  std::lock_guard lock(answer_mutex);
  // The optional is filled by now, since the loop ends only once `answered` is true; this tests
  // the Answer inside it for an error.
  if (!*answer) {
    console.out_line(answer->error());
    return 1;
  }
  console.out_line(json::write_compact(answer->value()));
  return 0;
}

}  // namespace gl::cli
