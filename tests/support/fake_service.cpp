// The loopback fake service: a cpp-httplib server on its own thread, and a throw-away
// certificate authority with a server certificate for 127.0.0.1 and localhost.
#include "support/fake_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace gl::testing {
namespace {

// Runs a scriptable HTTP or HTTPS server on its own thread for tests. The constructor makes the
// certificates when TLS is asked for, registers one catch-all callback, binds a port and starts
// listening. That callback copies the request, lets handle() record it and pick a reply, then
// plays the reply out with its delays, stalls or chunks. Routes, recorded requests and the
// stopping flag share one mutex. stop() must wake waiting replies before the server thread can be
// joined, and the destructor calls it before removing the certificate folder.
constexpr auto kStallLimit = std::chrono::seconds(120);
// Reached after 16384 filler chunks of 64 KiB (16384 * 65536 = 1073741824).
constexpr std::uint64_t kEndlessBytes = 1ull << 30;
constexpr auto kEndlessTime = std::chrono::seconds(120);
constexpr std::size_t kEndlessChunk = 64 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so bytes of 0x80 and above pass
  // through unsigned char first.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// The context gives OpenSSL both certificates, because "hash" is computed from the subject's key
// and "keyid" is read from the issuer.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("test certificate: bad extension");
  // X509_add_ext stores a copy, so the extension is still ours to free; -1 appends it at the end.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A null issuer makes a self-signed certificate, and issuer_key must then be the private half of
// key itself. Otherwise the issuer must be finished already, since its name and its subject key
// identifier are read here.
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
               long serial, bool authority) {
  Cert cert(X509_new());
  // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past keeps the certificate valid for a clock that runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  // The key must be set before the extensions, because the subject key identifier is a hash of it.
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers every field set above. X509_sign returns the
  // signature's size, or 0 on failure.
  if (!X509_sign(cert.get(), issuer_key, EVP_sha256())) {
    throw std::runtime_error("test certificate: signing failed");
  }
  return cert;
}

void write_pem(const std::filesystem::path& path, X509* cert) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("test certificate: cannot write " + path.string());
  PEM_write_X509(file, cert);
  std::fclose(file);
}

RecordedRequest record(const httplib::Request& request) {
  RecordedRequest out;
  out.method = request.method;
  out.path = request.path;
  out.target = request.target;
  for (const auto& [name, value] : request.headers) out.headers.emplace_back(name, value);
  out.body = request.body;
  return out;
}

}  // namespace

// An absent header and an empty one both give ""; has_header() tells them apart.
std::string RecordedRequest::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (lower(key) == wanted) return value;
  }
  return "";
}

bool RecordedRequest::has_header(std::string_view name) const {
  const std::string wanted = lower(name);
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return lower(header.first) == wanted; });
}

FakeService::FakeService(Options options) : options_(options) {
  if (options_.tls) {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "gl-ca-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    Key ca_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    if (!ca_key || !server_key) throw std::runtime_error("test certificate: key generation");
    Cert ca = make_cert(ca_key.get(), "GrainLedger Test CA", nullptr, ca_key.get(), 1, true);
    Cert server_cert = make_cert(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, false);
    ca_file_ = folder_ / "ca.pem";
    write_pem(ca_file_, ca.get());
    // The TLS context holds its own references to the certificate and key, so the local owners may
    // release theirs at the end of this block.
    server_ = std::make_unique<httplib::SSLServer>(server_cert.get(), server_key.get());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // The connection closes after one reply, so a client has to connect again for its next request.
  server_->set_keep_alive_max_count(1);
  // Runs on the server's worker threads. A stall is looked at first, so a stalled reply ignores
  // its delay and its body settings.
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded = record(request);
    Reply reply;
    handle(recorded, reply);
    if (reply.stall) {
      wait_for_stop();
      response.status = 500;
      return;
    }
    // A true result means the service stopped during the delay, so the scripted reply is dropped
    // for a 500.
    if (reply.delay.count() > 0 && wait_or_stop(reply.delay)) {
      response.status = 500;
      return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    // Content providers run after this callback has returned, so the body and their counters live
    // in shared pointers that the lambdas keep alive.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // Only one way of sending applies: endless wins over stall_after_bytes, which wins over
    // chunk_size.
    if (reply.endless) {
      auto filler = std::make_shared<std::string>(kEndlessChunk, ' ');
      auto sent = std::make_shared<std::uint64_t>(0);
      const auto until = std::chrono::steady_clock::now() + kEndlessTime;
      response.set_chunked_content_provider(
          reply.content_type, [this, filler, sent, until](size_t, httplib::DataSink& sink) {
            // A zero wait does not sleep; it only asks whether the service is stopping.
            if (*sent >= kEndlessBytes || std::chrono::steady_clock::now() > until ||
                wait_or_stop(std::chrono::milliseconds(0))) {
              sink.done();
              return true;
            }
            *sent += filler->size();
            return sink.write(filler->data(), filler->size());
          });
    } else if (reply.stall_after_bytes) {
      // A limit above the body size is cut to it, so the read below stays inside the body.
      const std::size_t sent = std::min(*reply.stall_after_bytes, body->size());
      response.set_content_provider(
          body->size(), reply.content_type,
          [this, body, sent](size_t offset, size_t, httplib::DataSink& sink) {
            // With a 100-byte body and a limit of 10, the first call writes 10 bytes; the next has
            // offset 10, waits, and returns false, which breaks the connection with 90 bytes still
            // owed.
            if (offset < sent) return sink.write(body->data() + offset, sent - offset);
            wait_for_stop();
            return false;
          });
    } else if (reply.chunk_size > 0) {
      const std::size_t size = reply.chunk_size;
      const auto pause = reply.chunk_delay;
      auto offset = std::make_shared<std::size_t>(0);
      response.set_chunked_content_provider(
          reply.content_type, [this, body, size, pause, offset](size_t, httplib::DataSink& sink) {
            if (*offset >= body->size()) {
              sink.done();
              return true;
            }
            // There is no pause before the first chunk. Stopping during a pause returns false, so
            // the body ends without its closing chunk.
            if (*offset > 0 && pause.count() > 0 && wait_or_stop(pause)) return false;
            // A 10-byte body with chunk size 4 goes out as 4, 4 and 2 bytes; one more call then
            // ends the stream.
            const std::size_t count = std::min(size, body->size() - *offset);
            if (!sink.write(body->data() + *offset, count)) return false;
            *offset += count;
            return true;
          });
    } else {
      response.set_content(*body, reply.content_type);
    }
  };
  // The server sends every path to the same callback and handle() does the real routing, so tests
  // can add or replace routes while it is listening.
  for (const char* pattern : {".*"}) {
    server_->Get(pattern, serve);
    server_->Post(pattern, serve);
    server_->Put(pattern, serve);
    server_->Delete(pattern, serve);
    server_->Patch(pattern, serve);
    server_->Options(pattern, serve);
  }
  // Binding before the thread starts means the port is known when the constructor returns.
  port_ = server_->bind_to_any_port(options_.host);
  if (port_ <= 0) throw std::runtime_error("fake service: cannot bind " + options_.host);
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    // stop() repeats its request until it sees this flag, so it must be set only after listening
    // has ended.
    listen_returned_ = true;
  });
}

// The server thread has to end before the members it uses are destroyed. The folder is set only
// with TLS, and an error while removing it is ignored.
FakeService::~FakeService() {
  stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void FakeService::stop() {
  {
    // Setting the flag under the lock keeps a waiter from missing the notification between its
    // check and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_cv_.notify_all();
  if (thread_.joinable()) {
    // The loop may not have started yet, and stop() only ends a running one: repeat.
    while (!listen_returned_) {
      server_->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
  }
}

void FakeService::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

// The handler keeps its own copy of the reply and hands out a fresh one per request, so the route
// can answer repeatedly.
void FakeService::reply(const std::string& method, const std::string& path, Reply reply) {
  route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeService::fallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::string FakeService::base_url() const {
  return std::string(options_.tls ? "https" : "http") + "://" + options_.host + ":" +
         std::to_string(port_);
}

std::string FakeService::url(std::string_view path) const { return base_url() + std::string(path); }

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeService::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void FakeService::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// The request is recorded before its reply is chosen, so stalled and unrouted requests count too.
// The handler is copied under the lock, so replacing its route meanwhile does not disturb this
// call.
void FakeService::handle(const RecordedRequest& request, Reply& reply) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto found = routes_.find({request.method, request.path});
    if (found != routes_.end()) {
      handler = found->second;
    } else {
      handler = fallback_;
    }
  }
  // Handlers run without the lock: they may look at requests() or keep state of their own.
  if (handler) {
    reply = handler(request);
  } else {
    reply = Reply{.status = 404, .body = "", .content_type = "text/plain"};
  }
}

// Returns the flag rather than the reason for waking, so a service that is already stopping gives
// true at once.
bool FakeService::wait_or_stop(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return stopped_cv_.wait_for(lock, duration, [this] { return stopping_; });
}

// Also returns after kStallLimit without a stop, so a forgotten service cannot hold a worker
// forever.
void FakeService::wait_for_stop() {
  std::unique_lock lock(mutex_);
  stopped_cv_.wait_for(lock, kStallLimit, [this] { return stopping_; });
}

}  // namespace gl::testing
