// `grainledger-cli batch`: calls read line by line from standard input, answered in the order
// they finish; "wait": false lets asynchronous calls overlap.
#include <atomic>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "core/json/json.h"

namespace gl::cli {

namespace {
constexpr const char* kUsageText = "usage: grainledger-cli batch";
constexpr const char* kBadLineText = "Invalid batch line: ";
constexpr const char* kNotObjectText = "Batch line must be a JSON object";
constexpr const char* kNoCommandText = "Batch line needs \"cmd\" as a text";
constexpr const char* kBadArgsText = "\"args\" must be a JSON object";
constexpr const char* kBadWaitText = "\"wait\" must be true or false";
// The same cap as a request body of `serve`: a line without end must not fill the memory.
constexpr std::size_t kMaxLine = 16 * 1024 * 1024;
constexpr const char* kLongLineText = "the line is longer than 16 MiB";

struct Call {
  std::string cmd;
  json::Value args = json::Value::object();
  bool wait = true;
};

std::string answer_line(const json::Value& cmd, const Answer& answer) {
  json::Ordered line = json::Ordered::object();
  line["cmd"] = json::to_ordered(cmd);
  if (answer) {
    line["ok"] = answer.value();
  } else {
    line["error"] = answer.error();
  }
  return json::write_compact(line);
}

// Reads one line; a refusal keeps the command name when there is one, for the answer line.
Result<Call> read_call(const std::string& text, json::Value& cmd) {
  auto parsed = json::parse(text);
  if (!parsed) return fail(kBadLineText + parsed.error());
  if (!parsed->is_object()) return fail(kNotObjectText);
  auto found = parsed->find("cmd");
  if (found == parsed->end() || !found->is_string()) return fail(kNoCommandText);
  cmd = *found;
  Call call;
  call.cmd = found->get<std::string>();
  if (auto a = parsed->find("args"); a != parsed->end() && !a->is_null()) {
    if (!a->is_object()) return fail(kBadArgsText);
    call.args = std::move(*a);
  }
  if (auto w = parsed->find("wait"); w != parsed->end() && !w->is_null()) {
    if (!w->is_boolean()) return fail(kBadWaitText);
    call.wait = w->get<bool>();
  }
  return call;
}

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r") == std::string::npos;
}
enum class LineRead { kLine, kTooLong, kEnd };

// One line without its line feed; a line past kMaxLine is read to its end and dropped.
LineRead read_line(std::istream& in, std::string& text) {
  text.clear();
  std::streambuf* source = in.rdbuf();
  bool any = false, too_long = false;
  for (int c = source->sbumpc(); c != std::char_traits<char>::eof(); c = source->sbumpc()) {
    any = true;
    if (c == '\n') return too_long ? LineRead::kTooLong : LineRead::kLine;
    if (too_long) continue;
    if (text.size() == kMaxLine) {
      too_long = true;
      text.clear();
      text.shrink_to_fit();
      continue;
    }
    text.push_back(static_cast<char>(c));
  }
  if (!any) return LineRead::kEnd;
  return too_long ? LineRead::kTooLong : LineRead::kLine;
}

}  // namespace

int run_batch(const std::vector<std::string>& args) {
  Console console;
  if (!args.empty()) {
    console.err_line(kUsageText);
    return kUsageExit;
  }
  auto host = open_host(console);
  if (!host) return kStartupFailedExit;
  MainQueue& main_queue = host->main_queue();

  std::atomic<unsigned> outstanding = 0;
  bool refused_line = false;
  std::string text;
  for (LineRead read; (read = read_line(std::cin, text)) != LineRead::kEnd;) {
    if (read == LineRead::kTooLong) {
      console.out_line(answer_line(json::Value(), fail(std::string(kBadLineText) + kLongLineText)));
      refused_line = true;
      continue;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (is_blank(text)) continue;
    json::Value cmd;  // null until the line names its command
    auto call = read_call(text, cmd);
    if (!call) {
      console.out_line(answer_line(cmd, call.failure()));
      refused_line = true;
      continue;
    }
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ++outstanding;
    host->invoke(call->cmd, std::move(call->args),
                 [&console, &main_queue, &outstanding, cmd, answered](Answer answer) {
                   console.out_line(answer_line(cmd, answer));
                   *answered = true;
                   --outstanding;
                   main_queue.wake();
                 });
    main_queue.run_pending();  // synchronous calls run here, in the order they were read
    if (call->wait) main_queue.run_until([&] { return answered->load(); });
  }
  main_queue.run_until([&] { return outstanding.load() == 0; });
  return refused_line ? 1 : 0;
}

}  // namespace gl::cli
