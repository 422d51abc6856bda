// The loopback server's connections: one reader thread for every request head, workers for
// whole requests only, and a budget for the large bodies parsed at once.
#include "cli/serve_connections.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/request_head.h"
#include "core/process/open_files_limit.h"
#include "core/text/text.h"

namespace gl::cli {

namespace {

constexpr std::size_t kWorkers = kMaxStreams + 16;
// The request line and headers must all arrive within kHeaderReadLimit of their first byte, a
// body within kBodyReadLimit of its head; each write of an answer gets kWriteLimit.
constexpr auto kHeaderReadLimit = std::chrono::seconds(5);
constexpr auto kBodyReadLimit = std::chrono::seconds(30);
constexpr auto kWriteLimit = std::chrono::seconds(5);
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Connections held without a worker that never carried a request with the token, all of them
// and from one peer (its source address: on the loopback every client is a local process, whose
// port changes with each connection; it may take any address of 127.0.0.0/8, so the cap per
// peer parts honest clients from one that floods, while the total cap holds). Past a cap the
// newest that has sent nothing is dropped first, then the newest that has begun its head; a
// connection is not counted before kArrivalGrace has let it send its first bytes. Connections
// that carried the token (the page's kept-alive ones) are never dropped for room. Bodies waiting
// their turn are held apart, up to kMaxHeldConnections as well.
constexpr std::size_t kMaxHeldConnections = 512;
// Descriptors kept from the connections for everything else: the files, locks and pipes the
// commands open (an ExifTool run takes seven), the logs, the listening socket. The rest of
// the open-files limit is the connections' budget, counted at accept: once it is used up the
// accepting thread waits (connections not accepted yet cost no descriptor) until connections
// that never carried the token are dropped for room, as past the caps above.
constexpr std::size_t kFileReserve = 256;
// How often a waiting accept looks whether the server is stopping.
constexpr auto kRoomCheck = std::chrono::milliseconds(50);
constexpr std::size_t kMaxHeldPerPeer = 256;
constexpr auto kArrivalGrace = std::chrono::milliseconds(100);
// A body from kLargeBody up waits until the bodies under way leave room for it in
// kBodyBudget: parsing one takes many times its size, and so many at once took gigabytes.
constexpr std::uint64_t kLargeBody = 1024 * 1024;
constexpr std::uint64_t kBodyBudget = 32 * 1024 * 1024;
// What a large body left behind is freed by other threads too (the main thread drops a
// call's arguments once the command has run): the reader gives it back once more this long
// after the last large body.
constexpr auto kLateTrimDelay = std::chrono::seconds(1);
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr const char* kHeadTooLargeText = "Request head too large";
constexpr const char* kBodyTooLargeText = "Request body too large";

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or `deadline` has passed.
bool wait_until(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{fd, events, 0};
    const int n = ::poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n > 0) return (ready.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n == 0 || errno != EINTR) return false;
  }
}

void close_socket(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// The descriptors connections may take under the soft limit `limit`.
std::size_t connection_budget(std::size_t limit) {
  return limit > 2 * kFileReserve ? limit - kFileReserve : limit / 2;
}

// Answers after which the connection is closed rather than read on: a 400, 413 or 414 may
// come before the library read the request to its end (a bad request line leaves its headers
// unread), and any refusal of a request with a body may leave that body unread. What follows
// would otherwise be answered as more requests.
bool closes_after(int status, bool has_body) {
  return status == 400 || status == 413 || status == 414 || (status >= 400 && has_body);
}

bool announces_body(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         req.get_header_value("Content-Length").find_first_not_of('0') != std::string::npos;
}

// Answers a head that was refused (the caller closes); the client may be gone already.
void answer_refusal(int fd, std::string_view reason, std::string_view status_line) {
  const std::string answer = "HTTP/1.1 " + std::string(status_line) +
                             "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(reason.size()) + "\r\nConnection: close\r\n\r\n" +
                             std::string(reason);
  (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// One request's view of its connection: the bytes read ahead (its head, perhaps more), then
// the socket, all within one deadline; what is left unread belongs to the next request. A
// chunked body's framing is checked as the library reads it: a read that would hand it a
// malformed size line fails instead, and the library answers 400. A chunk size that takes the
// body past kMaxBody is answered 413 at once, as a Content-Length over it is, instead of
// waiting for data that would only be thrown away (the library reads no limit into chunks).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::string read_ahead, Clock::time_point deadline,
                   std::optional<std::size_t> chunked_after = std::nullopt)
      : fd_(fd), buffer_(std::move(read_ahead)), deadline_(deadline) {
    if (chunked_after) {
      head_left_ = *chunked_after;
      chunks_.emplace(kMaxBody);
    }
  }

  std::string unread() const { return buffer_.substr(offset_); }

  bool is_readable() const override {
    return offset_ < buffer_.size() || wait_until(fd_, POLLIN, deadline_);
  }
  bool is_writable() const override { return wait_until(fd_, POLLOUT, Clock::now() + kWriteLimit); }
  ssize_t read(char* out, size_t size) override {
    if (offset_ == buffer_.size()) {
      if (!wait_until(fd_, POLLIN, deadline_)) return -1;
      buffer_.resize(kChunk);
      ssize_t got;
      do {
        got = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      } while (got < 0 && errno == EINTR);
      buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      offset_ = 0;
      if (got <= 0) return got;
    }
    const std::size_t taken = std::min(size, buffer_.size() - offset_);
    std::memcpy(out, buffer_.data() + offset_, taken);
    offset_ += taken;
    if (!body_framing_holds(std::string_view(out, taken))) {
      if (chunks_->too_large()) refuse_too_large();
      return -1;
    }
    return static_cast<ssize_t>(taken);
  }
  ssize_t write(const char* bytes, size_t size) override {
    // The refusal has gone out; the library's own answer to the failed read is not sent.
    if (refused_) return static_cast<ssize_t>(size);
    note_answer(std::string_view(bytes, size));
    if (!wait_until(fd_, POLLOUT, Clock::now() + kWriteLimit)) return -1;
    return ::send(fd_, bytes, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

  /// The status of the answer written (after any "100 Continue"); 0 before its head.
  int answer_status() const { return answer_status_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::string_view kStatusLineStart = "HTTP/1.1 ";

  // The library writes each answer's head in one piece, its status line first.
  void note_answer(std::string_view bytes) {
    if (answer_status_ != 0 && answer_status_ != 100) return;
    if (!bytes.starts_with(kStatusLineStart)) return;
    const std::string_view digits = bytes.substr(kStatusLineStart.size(), 3);
    const auto status = text::digits_value(digits);
    if (status && digits.size() == 3) answer_status_ = static_cast<int>(*status);
  }

  void refuse_too_large() {
    answer_refusal(fd_, kBodyTooLargeText, "413 Payload Too Large");
    answer_status_ = 413;
    refused_ = true;
  }

  // Passes what is read past the head to the chunked body's check.
  bool body_framing_holds(std::string_view bytes) {
    if (!chunks_) return true;
    const std::size_t head = std::min(head_left_, bytes.size());
    head_left_ -= head;
    bytes.remove_prefix(head);
    return chunks_->take(bytes);
  }

  template <class Name>
  void address_of(Name name, std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (name(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) ip = text;
    port = ntohs(address.sin_port);
  }

  int fd_;
  std::string buffer_;
  std::size_t offset_ = 0;
  Clock::time_point deadline_;
  int answer_status_ = 0;
  std::size_t head_left_ = 0;  // bytes of the head not read yet
  std::optional<ChunkedBodyCheck> chunks_;
  bool refused_ = false;  // an answer of this stream's own went out
};

// A connection between requests: what has come of its next request, and until when it may
// take to send the rest.
struct Connection {
  int fd = -1;
  std::uint32_t peer = 0;     // the source address
  std::uint64_t arrival = 0;  // its place in the order of accepted connections
  Clock::time_point arrived;
  bool trusted = false;  // has carried a request with the token
  std::string bytes;
  Clock::time_point deadline;
  bool begun = false;  // a byte of the next request has come
  std::size_t served = 0;

  void wait_for_next(Clock::time_point now) {
    begun = !bytes.empty();
    deadline = now + (begun ? std::chrono::milliseconds(kHeaderReadLimit)
                            : std::chrono::milliseconds(kIdleLimit));
  }
};
using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace

class GuardedServer::Connections {
 public:
  explicit Connections(GuardedServer& server)
      : server_(server), budget_(connection_budget(open_files::soft_limit())) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    reader_ = std::thread([this] { read_heads(); });
  }
  ~Connections() {
    stop();
    ::close(wake_fd_);
  }

  void add(int fd) {
    ++open_;
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      connection->peer = address.sin_addr.s_addr;
    }
    connection->arrival = arrivals_++;
    connection->arrived = Clock::now();
    connection->wait_for_next(connection->arrived);
    hand_to_reader(std::move(connection));
    wait_for_room();
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    room_.notify_all();
    wake();
    reader_.join();
    workers_.shutdown();
    std::lock_guard lock(mutex_);
    for (auto& connection : incoming_) close_connection(connection->fd);
    incoming_.clear();
    std::lock_guard budget_lock(budget_mutex_);
    for (auto& waiting : parked_) close_connection(waiting.connection->fd);
    parked_.clear();
  }

 private:
  // A request whose head has been read whole and accepted.
  struct Accepted {
    RequestHead head;
    std::size_t head_size = 0;  // its bytes, the blank line included
  };
  struct Parked {
    ConnectionPtr connection;
    Accepted request;
    std::uint64_t size;
  };

  void wake() {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }

  bool over_budget() const { return open_.load() > budget_; }

  // Closes a connection's socket and gives its descriptor back to the budget.
  void close_connection(int fd) {
    close_socket(fd);
    if (--open_ <= budget_) room_.notify_all();
  }

  // Answers a refused head, then closes the connection.
  void refuse(int fd, std::string_view reason, std::string_view status_line = "400 Bad Request") {
    answer_refusal(fd, reason, status_line);
    close_connection(fd);
  }

  // Holds the accepting thread while the connections are over their budget; the reader is
  // woken to drop some. A stopping server (its listening socket closed) waits no longer.
  void wait_for_room() {
    if (!over_budget()) return;
    wake();
    std::unique_lock lock(mutex_);
    while (over_budget() && !stopping_ && server_.svr_sock_ != INVALID_SOCKET) {
      room_.wait_for(lock, kRoomCheck);
      if (over_budget()) wake();
    }
  }

  void hand_to_reader(ConnectionPtr connection) {
    {
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        incoming_.push_back(std::move(connection));
        connection = nullptr;
      }
    }
    if (connection) return close_connection(connection->fd);
    wake();
  }

  void read_heads() {
    std::list<ConnectionPtr> reading;
    std::vector<pollfd> ready;
    for (;;) {
      std::deque<ConnectionPtr> arrived;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        arrived.swap(incoming_);
      }
      // What a connection sent before the reader met it counts: a request that is here whole
      // is passed on at once, never taken for a silent connection. A connection given back may
      // hold its next head already.
      for (ConnectionPtr& connection : arrived) {
        if (!take_bytes(*connection)) {
          if (connection->fd >= 0) close_connection(connection->fd);
        } else if (!pass_on(connection)) {
          reading.push_back(std::move(connection));
        }
      }
      const auto now = Clock::now();
      shed(reading, now);
      auto next_deadline = now + std::chrono::seconds(60);
      if (auto trim_at = late_trim(now)) next_deadline = std::min(next_deadline, *trim_at);
      for (const ConnectionPtr& connection : reading) {
        next_deadline = std::min(next_deadline, connection->deadline);
        const auto counted_from = connection->arrived + kArrivalGrace;
        if (!connection->trusted && counted_from > now) {
          next_deadline = std::min(next_deadline, counted_from);
        }
      }

      ready.assign(1, pollfd{wake_fd_, POLLIN, 0});
      for (const auto& connection : reading) ready.push_back(pollfd{connection->fd, POLLIN, 0});
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - now).count();
      if (::poll(ready.data(), ready.size(), static_cast<int>(std::max<long long>(wait, 0))) < 0 &&
          errno != EINTR) {
        break;
      }
      if (ready[0].revents != 0) {
        std::uint64_t count;
        (void)!::read(wake_fd_, &count, sizeof count);
      }
      std::size_t index = 1;
      reading.remove_if([&](const ConnectionPtr& connection) {
        if (ready[index++].revents == 0) return false;
        if (!take_bytes(*connection)) {
          if (connection->fd >= 0) close_connection(connection->fd);
          return true;
        }
        return pass_on(connection);
      });
      // Time limits are judged once what came meanwhile was read: a reader that was late (a
      // trim, a burst) never closes a connection whose bytes were waiting for it.
      const auto after = Clock::now();
      reading.remove_if([&](const ConnectionPtr& connection) {
        if (connection->deadline > after) return false;
        close_connection(connection->fd);
        return true;
      });
    }
    for (auto& connection : reading) close_connection(connection->fd);
  }

  // Drops what is over the caps among the connections that never carried the token and were
  // given their time to send: for each peer over its cap, then over the total, then over the
  // descriptor budget; those that sent nothing of their next request first, the newest first.
  void shed(std::list<ConnectionPtr>& reading, Clock::time_point now) {
    using Place = std::list<ConnectionPtr>::iterator;
    std::vector<Place> held;
    for (auto at = reading.begin(); at != reading.end(); ++at) {
      const Connection& connection = **at;
      if (!connection.trusted && connection.arrived + kArrivalGrace <= now) held.push_back(at);
    }
    if (held.size() <= kMaxHeldPerPeer && !over_budget()) return;
    std::sort(held.begin(), held.end(), [](Place a, Place b) {
      const bool a_silent = (*a)->bytes.empty();
      const bool b_silent = (*b)->bytes.empty();
      if (a_silent != b_silent) return a_silent;
      return (*a)->arrival > (*b)->arrival;
    });
    std::unordered_map<std::uint32_t, std::size_t> per_peer;
    for (Place at : held) ++per_peer[(*at)->peer];
    std::size_t total = held.size();
    std::vector<bool> dropped(held.size(), false);
    auto drop = [&](std::size_t i) {
      close_connection((*held[i])->fd);
      reading.erase(held[i]);
      dropped[i] = true;
      --total;
    };
    for (std::size_t i = 0; i < held.size(); ++i) {
      std::size_t& count = per_peer[(*held[i])->peer];
      if (count <= kMaxHeldPerPeer) continue;
      --count;
      drop(i);
    }
    for (std::size_t i = 0; i < held.size() && total > kMaxHeldConnections; ++i) {
      if (!dropped[i]) drop(i);
    }
    for (std::size_t i = 0; i < held.size() && over_budget(); ++i) {
      if (!dropped[i]) drop(i);
    }
  }

  // Gives memory back when a late trim is due; answers when the next one is.
  std::optional<Clock::time_point> late_trim(Clock::time_point now) {
    {
      std::lock_guard lock(budget_mutex_);
      if (!trim_at_) return std::nullopt;
      if (*trim_at_ > now) return trim_at_;
      trim_at_.reset();
    }
    ::malloc_trim(0);
    return std::nullopt;
  }

  // Takes in what the connection has sent; false when it is to be closed (or has been
  // answered and closed, fd -1).
  bool take_bytes(Connection& connection) {
    char chunk[16 * 1024];
    const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (got == 0) return false;
    connection.bytes.append(chunk, static_cast<std::size_t>(got));
    if (!connection.begun) {
      connection.begun = true;
      connection.deadline = Clock::now() + kHeaderReadLimit;
    }
    if (connection.bytes.find(kHeaderEnd) == std::string::npos &&
        connection.bytes.size() > kMaxHeaderBytes) {
      refuse(connection.fd, kHeadTooLargeText);
      connection.fd = -1;
      return false;
    }
    return true;
  }

  // Once the connection holds a whole head: refuses it, or hands the request on. True when
  // the connection has left the reader.
  bool pass_on(const ConnectionPtr& connection) {
    const std::size_t end = connection->bytes.find(kHeaderEnd);
    if (end == std::string::npos) return false;
    const std::size_t head_size = end + kHeaderEnd.size();
    auto head = check_request_head(std::string_view(connection->bytes).substr(0, head_size));
    if (!head) {
      refuse(connection->fd, head.error());
      return true;
    }
    // Refused from its head: read on, its body would hold a worker for up to kBodyReadLimit
    // only to be thrown away.
    if (!head->chunked && head->content_length > kMaxBody) {
      refuse(connection->fd, kBodyTooLargeText, "413 Payload Too Large");
      return true;
    }
    const Accepted request{*head, head_size};
    const std::uint64_t size = head->chunked ? kMaxBody : head->content_length;
    if (size < kLargeBody) {
      start(connection, request, 0);
      return true;
    }
    {
      std::lock_guard lock(budget_mutex_);
      if (in_flight_ != 0 && in_flight_ + size > kBodyBudget) {
        // Parked connections cannot be dropped for room: at most half the budget waits.
        if (parked_.size() >= std::min(kMaxHeldConnections, budget_ / 2)) {
          close_connection(connection->fd);
        } else {
          parked_.push_back({connection, request, size});
        }
        return true;
      }
      in_flight_ += size;
    }
    start(connection, request, size);
    return true;
  }

  void start(ConnectionPtr connection, Accepted request, std::uint64_t size) {
    workers_.enqueue([this, connection, request, size] { serve(connection, request, size); });
  }

  // One request on a worker. `size` is what it holds of the body budget.
  void serve(const ConnectionPtr& connection, const Accepted& request, std::uint64_t size) {
    const RequestHead& head = request.head;
    ConnectionStream stream(
        connection->fd, std::move(connection->bytes), Clock::now() + kBodyReadLimit,
        head.chunked ? std::optional<std::size_t>(request.head_size) : std::nullopt);
    const bool last = connection->served + 1 >= kMaxRequestsPerConnection;
    bool closed = false;
    const bool answered = server_.process_request(stream, last, closed, [&](httplib::Request& req) {
      // Seen by the Origin check, which refuses an empty one.
      if (head.empty_origin) req.headers.emplace("Origin", "");
      // The body is read into one piece: no doubling on the way.
      if (!head.chunked && head.content_length <= kMaxBody) {
        req.body.reserve(head.content_length);
      }
      if (server_.trusts_ && server_.trusts_(req)) connection->trusted = true;
    });
    ++connection->served;
    if (size > 0) release(size);
    const bool has_body = head.chunked || head.content_length > 0;
    if (!answered || closed || last || closes_after(stream.answer_status(), has_body) ||
        !server_.is_running()) {
      return close_connection(connection->fd);
    }
    connection->bytes = stream.unread();
    connection->wait_for_next(Clock::now());
    hand_to_reader(connection);
  }

  // Gives a large body's share of the budget back and starts the bodies that now fit.
  void release(std::uint64_t size) {
    std::vector<Parked> fitting;
    {
      std::lock_guard lock(budget_mutex_);
      in_flight_ -= size;
      trim_at_ = Clock::now() + kLateTrimDelay;
      while (!parked_.empty() &&
             (in_flight_ == 0 || in_flight_ + parked_.front().size <= kBodyBudget)) {
        in_flight_ += parked_.front().size;
        fitting.push_back(std::move(parked_.front()));
        parked_.pop_front();
      }
    }
    // What the body and its parse took goes back to the system instead of staying with
    // this worker's heap for the rest of the run.
    ::malloc_trim(0);
    wake();  // the reader's late trim
    for (auto& waiting : fitting) start(waiting.connection, waiting.request, waiting.size);
  }

  GuardedServer& server_;
  const std::size_t budget_;
  std::atomic<std::size_t> open_ = 0;  // connection sockets held, from accept to close
  std::condition_variable room_;       // open_ went down to the budget
  httplib::ThreadPool workers_{kWorkers};
  std::atomic<std::uint64_t> arrivals_ = 0;
  int wake_fd_ = -1;
  std::mutex mutex_;
  std::deque<ConnectionPtr> incoming_;
  bool stopping_ = false;
  std::thread reader_;
  std::mutex budget_mutex_;
  std::uint64_t in_flight_ = 0;
  std::deque<Parked> parked_;
  std::optional<Clock::time_point> trim_at_;
};

namespace {

// httplib's accept loop hands every new socket to its task queue: this one passes it to the
// reader at once, on the accepting thread, and stops the connections when the server stops.
class Intake : public httplib::TaskQueue {
 public:
  explicit Intake(std::function<void()> stop) : stop_(std::move(stop)) {}
  void enqueue(std::function<void()> job) override { job(); }
  void shutdown() override { stop_(); }

 private:
  std::function<void()> stop_;
};

}  // namespace

GuardedServer::GuardedServer() {
  new_task_queue = [this] {
    connections_ = std::make_unique<Connections>(*this);
    return new Intake([this] { connections_->stop(); });
  };
  // An answer after which the connection is closed says so.
  HandlerWithResponse mark_closing = [](const httplib::Request& req, httplib::Response& res) {
    if (closes_after(res.status, announces_body(req))) res.set_header("Connection", "close");
    return HandlerResponse::Unhandled;
  };
  set_error_handler(std::move(mark_closing));
}

void GuardedServer::trust_requests(std::function<bool(const httplib::Request&)> rule) {
  trusts_ = std::move(rule);
}

GuardedServer::~GuardedServer() {
  if (stopped_socket_ != INVALID_SOCKET) ::close(stopped_socket_);
}

void GuardedServer::stop() {
  // With no socket left the loop does not begin, or ends at its next turn; a shut-down
  // listening socket fails an accept under way, and any later one, at once.
  const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
  if (listening == INVALID_SOCKET) return;
  ::shutdown(listening, SHUT_RDWR);
  stopped_socket_ = listening;
}

void GuardedServer::widen_backlog() {
  // listen(2) again on a listening socket only changes its backlog.
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  connections_->add(sock);
  return true;
}

}  // namespace gl::cli
