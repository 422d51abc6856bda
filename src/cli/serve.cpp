// `grainledger-cli serve [--test-hooks]`: the embedded page, the commands and the events of the
// real back end on 127.0.0.1 at a random port, for browser tests. Every request must carry
// the random token as its first path segment; a foreign Host or Origin is refused and no CORS
// header is ever sent. Answers and events (file drops among them) travel to the page in one
// ordered stream, in the messages the window uses too (platform/page_wire.h).
#include <httplib.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/serve_connections.h"
#include "core/files/fs.h"
#include "core/files/image_signature.h"
#include "core/json/json.h"
#include "core/settings/settings.h"
#include "core/text/text.h"
#include "main/startup_tasks.h"
#include "platform/http.h"
#include "platform/page_assets.h"
#include "platform/page_wire.h"

namespace gl::cli {

namespace {

constexpr const char* kUsageText = "usage: grainledger-cli serve [--test-hooks]";
constexpr const char* kHost = "127.0.0.1";
constexpr const char* kNoDialogsText = "Native dialogs are not available in the loopback server";
constexpr const char* kNoLinksText = "The loopback server opens no links";
constexpr const char* kRefusedLinkText = "Refusing to open this link";
constexpr const char* kNoFilesText = "The loopback server shows no files";
constexpr auto kKeepAlive = std::chrono::seconds(10);
// An asset is sent in pieces of this size, read as they go out.
constexpr std::size_t kAssetChunk = 256 * 1024;

std::string random_token() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

// The one ordered stream to the page: each open stream gets every message published after it
// subscribed, in publication order.
class Hub {
 public:
  struct Subscriber {
    std::deque<std::string> messages;
  };

  std::shared_ptr<Subscriber> subscribe() {
    std::lock_guard lock(mutex_);
    auto subscriber = std::make_shared<Subscriber>();
    subscriber->messages.push_back(R"({"type":"hello"})");
    subscribers_.push_back(subscriber);
    return subscriber;
  }

  /// Subscribes unless kMaxStreams streams are open already (then none).
  std::shared_ptr<Subscriber> try_subscribe() {
    {
      std::lock_guard lock(mutex_);
      if (subscribers_.size() >= kMaxStreams) return nullptr;
    }
    return subscribe();
  }

  void unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
    std::lock_guard lock(mutex_);
    subscribers_.remove(subscriber);
  }

  void publish(const json::Ordered& message) {
    auto text = json::write_compact(message);
    {
      std::lock_guard lock(mutex_);
      for (auto& subscriber : subscribers_) subscriber->messages.push_back(text);
    }
    ready_.notify_all();
  }

  /// The next messages for `subscriber`; empty after the keep-alive time or once closed.
  std::deque<std::string> take(const std::shared_ptr<Subscriber>& subscriber) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, kKeepAlive, [&] { return closed_ || !subscriber->messages.empty(); });
    return std::exchange(subscriber->messages, {});
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::list<std::shared_ptr<Subscriber>> subscribers_;
  bool closed_ = false;
};

// What the native side of the window would do, for tests: queued dialog answers and the
// links and titles the page asked for.
class TestHooks {
 public:
  explicit TestHooks(bool enabled) : enabled_(enabled) {}
  bool enabled() const { return enabled_; }

  void queue_answers(const json::Value& answers) {
    std::lock_guard lock(mutex_);
    for (const auto& answer : answers) dialog_answers_.push_back(answer);
  }
  json::Value next_dialog_answer(const std::string& op, const json::Value& args) {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(json::Value{{"op", op}, {"args", args}});
    if (dialog_answers_.empty()) {
      return (op == wire::kDialogAsk || op == wire::kDialogConfirm) ? json::Value(false)
                                                                    : json::Value();
    }
    auto answer = dialog_answers_.front();
    dialog_answers_.pop_front();
    return answer;
  }
  void record_url(const std::string& url) {
    std::lock_guard lock(mutex_);
    urls_.push_back(url);
  }
  void record_title(const std::string& title) {
    std::lock_guard lock(mutex_);
    titles_.push_back(title);
  }
  json::Value urls() {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  json::Value titles() {
    std::lock_guard lock(mutex_);
    return titles_;
  }
  json::Value dialogs() {
    std::lock_guard lock(mutex_);
    return dialogs_;
  }

 private:
  bool enabled_;
  std::mutex mutex_;
  std::deque<json::Value> dialog_answers_;
  json::Value urls_ = json::Value::array();
  json::Value titles_ = json::Value::array();
  json::Value dialogs_ = json::Value::array();
};

void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

class LoopbackServer {
 public:
  LoopbackServer(BackendHost& host, Hub& hub, TestHooks& hooks, std::string token)
      : host_(host), hub_(hub), hooks_(hooks), token_(std::move(token)) {}

  int bind() {
    server_.set_payload_max_length(kMaxBody);
    // The connection reader closes an idle connection after kIdleLimit: the Keep-Alive header
    // says so.
    server_.set_keep_alive_timeout(std::chrono::seconds(kIdleLimit).count());
    server_.set_keep_alive_max_count(kMaxRequestsPerConnection);
    // The page's policy as the window sets it; no page or file is sniffed into another type,
    // and no address (the token is in every one) goes out as a referrer.
    server_.set_default_headers({
        {"Content-Security-Policy", page::content_security_policy(settings::web_font_origin())},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
    });
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return guard(req, res) ? httplib::Server::HandlerResponse::Unhandled
                             : httplib::Server::HandlerResponse::Handled;
    });
    server_.Get(".*",
                [this](const httplib::Request& req, httplib::Response& res) { get(req, res); });
    server_.Post(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { post(req, res); });
    // The page's connections, kept alive between its calls, are never dropped for room.
    server_.trust_requests([this](const httplib::Request& req) { return carries_token(req.path); });
    port_ = server_.bind_to_any_port(kHost);
    if (port_ >= 0) server_.widen_backlog();
    return port_;
  }
  void listen() { server_.listen_after_bind(); }
  void stop() { server_.stop(); }

 private:
  // Host, Origin and token checks for every request; false when it has been refused.
  bool guard(const httplib::Request& req, httplib::Response& res) {
    auto port = std::to_string(port_);
    auto host = req.get_header_value("Host");
    // A second Host or Origin line could make a proxy and this check read different ones.
    if (req.get_header_value_count("Host") != 1 ||
        (host != std::string(kHost) + ":" + port && host != "localhost:" + port)) {
      refuse(res, 403, "Forbidden host");
      return false;
    }
    if (req.has_header("Origin")) {
      auto origin = req.get_header_value("Origin");
      // An empty Origin is refused too (the connection stream adds one the header parser
      // dropped).
      if (req.get_header_value_count("Origin") != 1 || origin.empty() ||
          (origin != "http://" + std::string(kHost) + ":" + port &&
           origin != "http://localhost:" + port)) {
        refuse(res, 403, "Forbidden origin");
        return false;
      }
    }
    if (!carries_token(req.path)) {
      refuse(res, 403, "Missing or wrong token");
      return false;
    }
    return true;
  }

  // "/{token}/" begins the path.
  bool carries_token(std::string_view path) const {
    std::string_view prefix = path.size() > token_.size() + 1 ? path.substr(1, token_.size()) : "";
    return path.size() >= token_.size() + 2 && path[0] == '/' && same_secret(prefix, token_) &&
           path[token_.size() + 1] == '/';
  }

  std::string route_of(const httplib::Request& req) const {
    return req.path.substr(token_.size() + 2);
  }

  void get(const httplib::Request& req, httplib::Response& res) {
    auto route = route_of(req);
    if (route == "events") return stream(res);
    if (route == "asset") return asset(req, res);
    if (route.rfind("test/", 0) == 0) {
      if (!hooks_.enabled()) return refuse(res, 404, "Not found");
      json::Value body;
      if (route == "test/opened-urls") {
        body = hooks_.urls();
      } else if (route == "test/titles") {
        body = hooks_.titles();
      } else if (route == "test/dialogs") {
        body = hooks_.dialogs();
      } else {
        return refuse(res, 404, "Not found");
      }
      return res.set_content(json::write_compact(body), "application/json");
    }
    auto file = page::PageSource::from_environment(hooks_.enabled()).serve(route);
    if (!file) return refuse(res, 500, "The page cannot be read");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(file->bytes), file->content_type);
  }

  void post(const httplib::Request& req, httplib::Response& res) {
    auto route = route_of(req);
    auto body = json::parse(req.body);
    if (!body) return refuse(res, 400, "Invalid JSON: " + body.error());
    if (route == "call") return call(std::move(*body), res);
    if (route.rfind("test/", 0) == 0 && hooks_.enabled()) {
      if (route == "test/dialog-answers" && body->is_array()) {
        hooks_.queue_answers(*body);
      } else if (route == "test/menu-action") {
        host_.app().emit(events::kMenuAction, events::MenuAction{json::to_ordered(*body)});
      } else if (route == "test/drop" && body->is_object()) {
        events::FileDrop drop{body->value("kind", std::string("drop")), {}};
        for (const auto& path : body->value("paths", json::Value::array())) {
          if (path.is_string()) drop.paths.push_back(path.get<std::string>());
        }
        host_.app().emit(events::kFileDrop, drop);
      } else {
        return refuse(res, 400, "Bad test request");
      }
      res.status = 204;
      return;
    }
    refuse(res, 404, "Not found");
  }

  void call(json::Value message, httplib::Response& res) {
    auto call = wire::read_call(std::move(message));
    if (!call) return refuse(res, 400, call.error());
    const long long id = call->id;
    if (call->kind == wire::CallKind::kInvoke) {
      Hub& hub = hub_;
      host_.invoke(call->name, std::move(call->args),
                   [&hub, id](Answer answer) { hub.publish(wire::answer_message(id, answer)); });
    } else {
      hub_.publish(wire::answer_message(id, shell(call->name, call->args)));
    }
    res.status = 204;
  }

  // What the window's shell operations do, as far as a loopback server can: dialogs answered
  // by the test hooks, links and titles recorded for them.
  Answer shell(const std::string& op, const json::Value& args) {
    if (op == wire::kDialogOpen || op == wire::kDialogSave || op == wire::kDialogAsk ||
        op == wire::kDialogConfirm || op == wire::kDialogMessage) {
      if (!hooks_.enabled()) return fail(kNoDialogsText);
      return json::to_ordered(hooks_.next_dialog_answer(op, args));
    }
    if (op == wire::kOpenUrl) {
      auto url = args.value("url", std::string());
      if (!page::is_openable_url(url)) return fail(kRefusedLinkText);
      if (!hooks_.enabled()) return fail(kNoLinksText);
      hooks_.record_url(url);
      return json::Ordered();
    }
    if (op == wire::kSetTitle) {
      if (hooks_.enabled()) hooks_.record_title(args.value("title", std::string()));
      return json::Ordered();
    }
    if (op == wire::kRevealPath) return fail(kNoFilesText);
    return fail(wire::shell_op_not_allowed_text(op));
  }

  // The window's asset rules for an absolute path: image files only.
  void asset(const httplib::Request& req, httplib::Response& res) {
    auto path = req.get_param_value("path");
    // A NUL would end the path for the system ("/etc/passwd%00.jpg" names /etc/passwd).
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
      return refuse(res, 403, "Forbidden file");
    }
    auto decision = page::decide_asset_file(path);
    if (decision.status == 403) return refuse(res, 403, "Forbidden file");
    if (decision.status != 200) return refuse(res, decision.status, decision.reason);
    // Opened as a regular file only, and sent as it is read: a whole large image in memory
    // for each reader took gigabytes.
    auto opened = fs::open_regular(decision.file);
    if (!opened) return refuse(res, 500, "File cannot be read");
    // Shared by the answer's reads, and closed with the last of them.
    auto file = std::make_shared<fs::UniqueFd>(std::move(*opened));
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return refuse(res, 500, "File cannot be read");
    // Judged again on the file now open, which may have been replaced since the decision.
    if (!image::judge_file(file->get(), std::filesystem::path(path).filename().string()).image) {
      return refuse(res, 403, "Forbidden file");
    }
    res.set_content_provider(
        static_cast<std::size_t>(info.st_size), decision.content_type,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::string chunk(std::min(length, kAssetChunk), '\0');
          const ssize_t read =
              ::pread(file->get(), chunk.data(), chunk.size(), static_cast<off_t>(offset));
          // A file cut short while it is sent ends the answer early: the client sees it.
          return read > 0 && sink.write(chunk.data(), static_cast<std::size_t>(read));
        });
  }

  void stream(httplib::Response& res) {
    auto subscriber = hub_.try_subscribe();
    if (!subscriber) return refuse(res, 429, "Too many event streams");
    Hub& hub = hub_;
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&hub, subscriber](std::size_t, httplib::DataSink& sink) {
          auto messages = hub.take(subscriber);
          if (hub.closed()) return false;
          std::string text = messages.empty() ? ": keep-alive\n\n" : "";
          for (const auto& message : messages) text += "data: " + message + "\n\n";
          return sink.write(text.data(), text.size());
        },
        [&hub, subscriber](bool) { hub.unsubscribe(subscriber); });
  }

  BackendHost& host_;
  Hub& hub_;
  TestHooks& hooks_;
  std::string token_;
  GuardedServer server_;
  int port_ = -1;
};

}  // namespace

int run_serve(const std::vector<std::string>& args) {
  Console console;
  bool test_hooks = false;
  for (const auto& arg : args) {
    if (arg == "--test-hooks") {
      test_hooks = true;
    } else {
      console.err_line(kUsageText);
      return kUsageExit;
    }
  }
  auto token = random_token();
  if (token.empty()) {
    console.err_line("Could not make a token");
    return 1;
  }

  // SIGINT and SIGTERM end the server; one thread waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  Hub hub;
  HostOptions options;
  options.after_storage = [](const storage::Storage& store) {
    startup::tidy_at_start(store, std::cerr);
  };
  auto opened = BackendHost::open(
      [&hub](std::string_view name, const json::Ordered& payload) {
        hub.publish(wire::event_message(name, payload));
      },
      std::move(options));
  if (!opened) {
    console.err_line(opened.error());
    return kStartupFailedExit;
  }
  auto host = std::move(opened).value();
  TestHooks hooks(test_hooks);
  LoopbackServer server(*host, hub, hooks, token);
  int port = server.bind();
  if (port < 0) {
    console.err_line("Could not listen on 127.0.0.1");
    return 1;
  }

  std::atomic<bool> stopping = false;
  std::thread listener([&] {
    server.listen();
    stopping = true;
    host->main_queue().wake();
  });
  std::thread signals([&] {
    int received = 0;
    sigwait(&stop_signals, &received);
    stopping = true;
    host->main_queue().wake();
  });
  console.out_line("http://127.0.0.1:" + std::to_string(port) + "/" + token + "/");

  host->main_queue().run_until([&] { return stopping.load(); });
  // A download under way (an ExifTool install, say) must not keep the ending program alive.
  http::cancel_transfers();
  hub.close();
  server.stop();
  listener.join();
  // The signal thread may still wait: send it the signal it waits for.
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  return 0;
}

}  // namespace gl::cli
