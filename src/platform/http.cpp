// HTTP requests on libcurl, with redirects followed here (so every target is checked), the
// reply counted as it arrives (so a cap stops it there) and reply bodies decoded through ICU's
// converters.
#include "platform/http.h"

#include <curl/curl.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/settings/settings.h"
#include "core/text/text.h"

namespace gl::http {
namespace {

constexpr int kMaxRedirects = 10;
// Passed to libcurl as the list of hosts reached directly, so a proxy named in the environment is
// not used for them.
constexpr const char* kLoopbackHosts = "localhost,127.0.0.1,::1";
// Status line and header lines of one reply: far above any real head.
constexpr std::uint64_t kMaxHeadBytes = 256 * 1024;

// Goes up in cancel_transfers and never comes down again. It is atomic because transfers on other
// threads read it, in run before they start and in on_progress while they go on.
std::atomic<bool> cancelled{false};

// HTTP's own white space in header lines and parameters: blanks, tabs and line ends.
std::string_view trim(std::string_view text) { return text::trim_bytes(text, " \t\r\n"); }

std::string refused_address_text(const std::string& url) {
  return "Refusing the address " + url +
         ": only https is allowed (plain http only to this machine)";
}

std::string refused_redirect_text(const std::string& url) {
  return "Refusing the redirect to another host: " + url;
}

// For a total limit that runs out between two attempts, when no transfer is active that could
// report the timeout itself.
std::string timed_out_text(std::chrono::milliseconds total) {
  return "Operation timed out after " + std::to_string(total.count()) + " milliseconds";
}

// The host of `url` in lower case, as the client reads it; none when it cannot be read.
std::optional<std::string> host_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  // With no flags set the parser wants a scheme: "example.com/x" alone is not read as a URL and
  // gives no host.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) {
    return std::nullopt;
  }
  // The host is a string allocated by libcurl, so it is copied into `lowered` before curl_free
  // gives it back.
  std::string lowered = text::ascii_lower(host);
  curl_free(host);
  return lowered;
}

void global_init() {
  static std::once_flag once;
  // libcurl's global set-up must be done before the first handle is made, and not by two threads
  // at once; call_once makes the later callers wait until it has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool is_redirect(long status) {
  // Other 3xx replies, such as 304, are final answers and go to the caller.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The limits of one exchange, with the environment's shortenings applied.
struct Limits {
  // In all three fields zero means no limit: perform then leaves out the matching option (for the
  // connect limit libcurl's own default stays).
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds idle{0};
  std::chrono::milliseconds total{0};  // what is left of it for this attempt
};

// One attempt (no redirect following) with the state its callbacks share.
struct Exchange {
  // The pointers borrow from perform's arguments and own nothing; the struct lives on perform's
  // stack for one call of curl_easy_perform.
  const Request* request = nullptr;
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  std::uint64_t* body_bytes = nullptr;  // counted over every attempt of the request
  std::uint64_t head_bytes = 0;
  Head head;
  bool head_done = false;              // the blank line after the final head has been seen
  bool head_handed = false;            // on_head has been called
  // Set when the head ends, read by on_body to drop the bytes and by perform to ask for the
  // redirect's target.
  bool discarding = false;             // a redirect that will be followed: its body is dropped
  // libcurl only reports that a callback refused data, so the real reason is kept here and perform
  // prefers it to the client's text.
  std::optional<std::string> failure;  // why a callback of this layer stopped the transfer

  // Gives the head to the caller once, however often it is asked: both the end of the head and the
  // first body piece come here. The flag goes up before the call, so a handler is not called
  // twice. A missing handler, as in send, counts as consent.
  bool hand_head() {
    if (head_handed) return true;
    head_handed = true;
    return !*on_head || (*on_head)(head);
  }
};

// libcurl calls this with one complete header line at a time. Returning the full length goes on;
// returning 0 makes libcurl end the transfer with an error, so each refusal for size sets
// `failure` first.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange.head_bytes += length;
  // The count is not reset at a new status line, so interim heads and the final one share one
  // allowance within an attempt.
  if (exchange.head_bytes > kMaxHeadBytes) {
    exchange.failure = kReplyTooLargeText;
    return 0;
  }
  const std::string_view line = trim(std::string_view(data, length));
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim (1xx) or redirect head before it is forgotten.
    exchange.head = Head{};
    exchange.head_done = false;
    // The number follows the first blank: "HTTP/1.1 404 Not Found" leaves "404 Not Found", and
    // strtoul stops at the next blank with 404. A line without a blank leaves the status at 0.
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      exchange.head.status = static_cast<std::uint16_t>(
          std::strtoul(std::string(line.substr(space + 1)).c_str(), nullptr, 10));
    }
    return length;
  }
  if (line.empty()) {
    exchange.head_done = true;
    const bool informational = exchange.head.status >= 100 && exchange.head.status < 200;
    // An interim reply such as 103 is followed by another head, so nothing is decided or handed
    // over yet.
    if (informational) return length;
    // (A reply to HEAD announces the length of a body it does not send.)
    if (auto announced = exchange.head.content_length();
        announced && exchange.request->method != "HEAD" &&
        *exchange.body_bytes + *announced > exchange.request->max_body_bytes) {
      // The announced length is added to what earlier attempts already used: with a cap of 100
      // bytes, a redirect body of 30 and an announced 80 make 110, and the reply fails before its
      // body is read.
      exchange.failure = kReplyTooLargeText;
      return 0;
    }
    // Decided only now, when all headers are known. A redirect status without "Location" has
    // nowhere to go and is handed over like any other reply. The size check above comes first, so
    // it holds for redirects too.
    exchange.discarding = exchange.request->follow_redirects && is_redirect(exchange.head.status) &&
                          exchange.head.header("Location").has_value();
    if (!exchange.discarding && !exchange.hand_head()) return 0;
    return length;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    exchange.head.headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  *exchange.body_bytes += length;
  // Counting comes before the discarding test, so dropped redirect bodies use up the cap as well.
  // A body of exactly the cap passes; one byte more fails, and the piece that crosses the line is
  // not handed on.
  if (*exchange.body_bytes > exchange.request->max_body_bytes) {
    exchange.failure = kReplyTooLargeText;
    return 0;
  }
  if (exchange.discarding) return length;
  // Keeps the promise that the head comes before any body byte, even if the end of the head did
  // not hand it over.
  if (!exchange.hand_head()) return 0;
  if (*exchange.on_chunk && !(*exchange.on_chunk)(std::string_view(data, length))) return 0;
  return length;
}

// Called by the client at least once a second, also while nothing arrives.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A result other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
  // perform turns into kCancelledText.
  return cancelled.load() ? 1 : 0;
}

// What perform gives back to run: either a final head, or a head together with the address to try
// next.
struct Attempt {
  Head head;
  std::optional<std::string> redirect_to;  // set when the reply is a redirect to follow
  bool head_handed = false;
};

// Makes one request on a handle of its own and follows nothing: a redirect comes back in
// `redirect_to`, so that run can check the target first. `body_bytes` is the caller's running
// count and keeps growing from attempt to attempt. An HTTP error status is still a success here;
// only a transfer that broke off is a failure.
Result<Attempt> perform(const Request& request, const Limits& limits, std::uint64_t& body_bytes,
                        const HeadHandler& on_head, const ChunkHandler& on_chunk) {
  global_init();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return fail("could not create an HTTP client");
  CURL* c = curl.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  Exchange exchange;
  exchange.request = &request;
  exchange.on_head = &on_head;
  exchange.on_chunk = &on_chunk;
  exchange.body_bytes = &body_bytes;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Coarser than the rule for addresses: plain http is let through here, and run has already
  // limited it with is_allowed_service_url.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // With libcurl following by itself, run's checks of the address and the host would be skipped
  // for each target.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy is never wanted for this machine's own addresses (the test services).
  curl_easy_setopt(c, CURLOPT_NOPROXY, kLoopbackHosts);
  if (const char* ca_file = std::getenv(kCaFileVariable); ca_file && *ca_file) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca_file);
  }
  // libcurl reads 0 as "no limit" as well; run makes sure that a used-up total does not arrive
  // here as 0.
  if (limits.total.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  }
  if (limits.connect.count() > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  }
  if (limits.idle.count() > 0) {
    // Less than one byte a second over the whole idle span: nothing came in that time.
    const long seconds = static_cast<long>((limits.idle.count() + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
  }
  // Progress reports are off by default; without this line on_progress would not be called and a
  // running transfer could not be cancelled.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);

  const std::string method = request.method.empty() ? "GET" : request.method;
  if (method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else {
    // Changes only the method's name on the request line; whether a body is sent depends on the
    // options below.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (request.body) {
    // The size is given explicitly, so a body with zero bytes inside is sent whole. libcurl does
    // not copy the data of POSTFIELDS: `request.body` has to stay unchanged until the transfer is
    // over.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
  } else if (method == "POST") {
    // A POST without data would make libcurl ask its read callback for a body, by default from
    // standard input; an explicit empty body prevents that.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
  }

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& header : request.headers) {
    // "Name:" with nothing after it tells libcurl to remove a header; "Name;" is its form for
    // sending one with an empty value.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // with the result. libcurl does not copy the list, which therefore lives until after the
    // transfer.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    // The order matters: a reason noted by a callback says more than libcurl's general write
    // error, and a cancellation has its own fixed text. Only then comes the client's description,
    // from the buffer when it was filled, otherwise the general text for the code.
    if (exchange.failure) return fail(*exchange.failure);
    if (code == CURLE_ABORTED_BY_CALLBACK && cancelled.load()) return fail(kCancelledText);
    return fail(error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(code));
  }
  Attempt attempt;
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  exchange.head.status = static_cast<std::uint16_t>(status);
  if (exchange.discarding) {
    char* target = nullptr;
    // libcurl resolves a relative "Location" against the request's URL, so this is an absolute
    // address. The string belongs to the handle and is copied before the handle goes away. Without
    // a target `redirect_to` stays empty and run treats the reply as final.
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &target);
    if (target) attempt.redirect_to = std::string(target);
  }
  attempt.head = std::move(exchange.head);
  attempt.head_handed = exchange.head_handed;
  return attempt;
}

// The loop behind send and send_streamed: check the address, work out the time left, make one
// attempt, then either return its head or prepare the next request. The checks stand at the top of
// the loop, so they hold for the first address and for each redirect target alike.
Result<Head> run(const Request& original, const HeadHandler& on_head,
                 const ChunkHandler& on_chunk) {
  using settings::TimeLimit;
  if (cancelled.load()) return fail(kCancelledText);
  const auto total = settings::time_limit(TimeLimit::kTotal, original.timeout);
  Limits limits;
  limits.connect = settings::time_limit(TimeLimit::kConnect, original.connect_timeout);
  limits.idle = settings::time_limit(TimeLimit::kIdle, original.idle_timeout);
  const auto start = std::chrono::steady_clock::now();
  // Each later hop is compared with this first host, not with the hop before it, so a chain cannot
  // drift away step by step.
  const auto first_host = host_of(original.url);
  std::uint64_t body_bytes = 0;
  // A copy, because redirects rewrite its URL, method and body while the caller's request stays as
  // it was.
  Request request = original;
  request.max_body_bytes = settings::reply_limit(original.max_body_bytes);
  for (int redirects = 0;; ++redirects) {
    if (!settings::is_allowed_service_url(request.url)) {
      return fail(refused_address_text(request.url));
    }
    // When the first host could not be read there is nothing to compare with, and the redirect is
    // refused.
    if (redirects > 0 && request.same_host_redirects &&
        (!first_host || host_of(request.url) != first_host)) {
      return fail(refused_redirect_text(request.url));
    }
    if (total.count() > 0) {
      // One limit for the whole exchange: each redirect gets only what is left of it.
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // Also keeps the remainder above zero, since 0 would mean no limit in perform. With a total
      // of 10000 ms and 4000 ms spent, the next attempt gets 6000 ms.
      if (spent >= total) return fail(timed_out_text(total));
      limits.total = total - spent;
    }
    auto attempt = perform(request, limits, body_bytes, on_head, on_chunk);
    if (!attempt) return attempt.failure();
    if (!attempt->redirect_to) {
      // The head can still be waiting when perform took the reply for a redirect but got no target
      // address; the handler sees it here, before it is returned.
      if (!attempt->head_handed && on_head && !on_head(attempt->head)) {
        return fail("the transfer was stopped");
      }
      return std::move(attempt->head);
    }
    // The first request counts as 0, so ten redirects are followed and the eleventh fails: at most
    // eleven requests are made.
    if (redirects >= kMaxRedirects) return fail("Number of redirects hit maximum amount");
    const std::uint16_t status = attempt->head.status;
    // As browsers do: 303 always, and 301/302 after a POST, go on as a GET without body.
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
      // For the remaining cases, 307 and 308 among them, method and body are sent again unchanged.
      request.method = "GET";
      request.body.reset();
    }
    request.url = *attempt->redirect_to;
  }
}

// WHATWG labels that mean windows-1252 (ICU's own ISO-8859-1 differs in 0x80-0x9F).
bool is_windows_1252_label(const std::string& label) {
  static const char* const kLabels[] = {
      "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
      "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
      "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
      "windows-1252",   "x-cp1252"};
  return std::find(std::begin(kLabels), std::end(kLabels), label) != std::end(kLabels);
}

// Chooses the converter for a Content-Type value; whatever is missing or unknown ends as UTF-8.
// The fixed labels are settled before ICU is asked, because ICU would read some of them
// differently: plain "utf-16" means little-endian here.
std::string converter_name(std::optional<std::string_view> content_type) {
  if (!content_type) return "UTF-8";
  auto charset = charset_of(*content_type);
  if (!charset) return "UTF-8";
  const std::string label = text::ascii_lower(trim(*charset));
  if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8") return "UTF-8";
  if (is_windows_1252_label(label)) return "windows-1252";
  if (label == "utf-16" || label == "utf-16le") return "UTF-16LE";
  if (label == "utf-16be") return "UTF-16BE";
  UErrorCode error = U_ZERO_ERROR;
  // Opened only to learn whether ICU knows the label; convert opens its own converter by the
  // returned name.
  UConverter* probe = ucnv_open(label.c_str(), &error);
  if (U_FAILURE(error) || !probe) return "UTF-8";
  ucnv_close(probe);
  return label;
}

void write_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* error) {
  // ICU also calls this when a converter is reset, closed or cloned; there is no bad input then
  // and nothing may be written.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar replacement = static_cast<UChar>(text::kReplacementCharacter);
  // Writes through ICU's helper, which also copes with a full target buffer. Clearing the error
  // before it tells ICU that the sequence was dealt with and conversion can go on.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

std::string convert(std::string_view bytes, const std::string& name) {
  if (bytes.empty()) return {};
  // Well-formed UTF-8 comes out as it went in: a large reply is not taken through UTF-16.
  if (name == "UTF-8" && text::is_valid_utf8(bytes)) return std::string(bytes);
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(name.c_str(), &error),
                                                               ucnv_close);
  if (U_FAILURE(error) || !converter) {
    error = U_ZERO_ERROR;
    converter.reset(ucnv_open("UTF-8", &error));
    // The last resort without any converter: the bytes go back unchanged, as they do below when
    // the conversion itself fails.
    if (U_FAILURE(error) || !converter) return std::string(bytes);
  }
  ucnv_setToUCallBack(converter.get(), write_replacement, nullptr, nullptr, nullptr, &error);
  // Each byte gives at most two UTF-16 units (a replacement or a surrogate pair).
  std::u16string units(bytes.size() * 2 + 2, u'\0');
  error = U_ZERO_ERROR;
  const int32_t count = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(units.data()),
                                      static_cast<int32_t>(units.size()), bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error)) return std::string(bytes);
  // The buffer was sized for the worst case; without the cut, its unused zero units would end up
  // in the text.
  units.resize(static_cast<size_t>(count));
  return text::utf16_to_utf8(units);
}

}  // namespace

std::optional<std::string> Head::header(std::string_view name) const {
  const std::string wanted = text::ascii_lower(name);
  for (const auto& header : headers) {
    if (text::ascii_lower(header.name) == wanted) return header.value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Head::content_length() const {
  auto value = header("Content-Length");
  // The test for an empty value is needed because all_of is true for an empty range. "12, 12" or
  // "+5" holds something other than digits and counts as no length.
  if (!value || value->empty()) return std::nullopt;
  if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::strtoull(value->c_str(), nullptr, 10);
}

Result<Response> send(const Request& request) {
  Response response;
  // Collects the pieces into the response; a transfer that fails later returns only its error, and
  // the partial body is dropped.
  auto head = run(request, nullptr, [&response](std::string_view chunk) {
    response.body.append(chunk);
    return true;
  });
  if (!head) return head.failure();
  // Assigns only the Head part of the response, so the body gathered by the callback stays in
  // place.
  static_cast<Head&>(response) = std::move(head).value();
  return response;
}

Result<Head> send_streamed(const Request& request, const HeadHandler& on_head,
                           const ChunkHandler& on_chunk) {
  return run(request, on_head, on_chunk);
}

void cancel_transfers() { cancelled.store(true); }

// The views point to string literals and stay valid for the whole run of the program.
std::string_view reason_phrase(unsigned status) {
  struct Phrase {
    unsigned status;
    std::string_view text;
  };
  static constexpr Phrase kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& phrase : kPhrases) {
    if (phrase.status == status) return phrase.text;
  }
  return {};
}

std::string status_text(unsigned status) {
  std::string text = std::to_string(status);
  if (const auto phrase = reason_phrase(status); !phrase.empty()) {
    text.append(" ").append(phrase);
  }
  return text;
}

// Goes through the parameters between semicolons: in 'text/html; Charset="UTF-8"' the name is
// matched without letter case and the result is UTF-8 without quotes, its case kept. The first
// charset parameter decides, and an empty one gives none even if another follows.
std::optional<std::string> charset_of(std::string_view content_type) {
  size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const size_t end = content_type.find(';', start + 1);
    const std::string_view parameter = content_type.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        text::ascii_lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      // The length test keeps a single quote character from counting as both the opening and the
      // closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      if (value.empty()) return std::nullopt;
      return std::string(value);
    }
    start = end;
  }
  return std::nullopt;
}

std::string decode_text(std::string_view bytes, std::optional<std::string_view> content_type) {
  // substr shortens itself on short input, so bodies of fewer than three bytes are fine. The mark
  // is cut off before converting, and `content_type` is not looked at when one is found.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return convert(bytes.substr(3), "UTF-8");
  if (bytes.substr(0, 2) == "\xFF\xFE") return convert(bytes.substr(2), "UTF-16LE");
  if (bytes.substr(0, 2) == "\xFE\xFF") return convert(bytes.substr(2), "UTF-16BE");
  return convert(bytes, converter_name(content_type));
}

}  // namespace gl::http
