// HttpClient over libcurl: one thread of its own drives every request
// through curl's multi interface. libcurl is loaded when the first client
// is made, not linked, so that luahost starts where it is missing.
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "http_client.h"
#include "terminal.h"

namespace {

// The functions of libcurl used here, from the library loaded at run time.
struct Curl {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_cleanup) multi_cleanup;
};

void stopEveryClient();

// Debian's libcurl, with OpenSSL or with GnuTLS; null where there is none.
const Curl* loadCurl() {
  static const Curl* const loaded = []() -> const Curl* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Curl curl;
    bool all = true;
    const auto bind = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      all = all && function != nullptr;
    };
    bind(curl.global_init, "curl_global_init");
    bind(curl.easy_init, "curl_easy_init");
    bind(curl.easy_setopt, "curl_easy_setopt");
    bind(curl.easy_getinfo, "curl_easy_getinfo");
    bind(curl.easy_cleanup, "curl_easy_cleanup");
    bind(curl.slist_append, "curl_slist_append");
    bind(curl.slist_free_all, "curl_slist_free_all");
    bind(curl.multi_init, "curl_multi_init");
    bind(curl.multi_add_handle, "curl_multi_add_handle");
    bind(curl.multi_remove_handle, "curl_multi_remove_handle");
    bind(curl.multi_perform, "curl_multi_perform");
    bind(curl.multi_poll, "curl_multi_poll");
    bind(curl.multi_wakeup, "curl_multi_wakeup");
    bind(curl.multi_info_read, "curl_multi_info_read");
    bind(curl.multi_cleanup, "curl_multi_cleanup");
    if (!all || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    // Registered after the TLS library's own clean-up at exit, so run
    // before it: os.exit must not free what a running request still uses.
    std::atexit(stopEveryClient);
    return &curl;
  }();
  return loaded;
}

}  // namespace

class HttpClient::Backend {
 public:
  Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  ~Backend();

  void start(std::uint64_t id, const HttpRequest& request);
  std::vector<HttpResponse> finished();
  // Ends the thread and the requests it was making; once is enough.
  void stop();

 private:
  // A request and what curl holds for it, freed with it (once out of the
  // multi handle).
  struct Transfer {
    explicit Transfer(const Curl* curl) : curl(curl) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
      if (easy != nullptr) curl->easy_cleanup(easy);
      if (headers != nullptr) curl->slist_free_all(headers);
    }
    const Curl* curl;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpResponse response;
  };

  void run();
  void perform(std::vector<std::unique_ptr<Transfer>>& running);
  void fail(std::uint64_t id);
  void complete(Transfer& transfer, CURLcode result);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* transfer);
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* transfer);

  const Curl* curl_;
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> waiting_;  // started, not yet the thread's
  std::vector<HttpResponse> done_;
  bool stopping_ = false;
  std::thread thread_;
};

namespace {

// The clients alive, for the stop at exit: never destroyed, so that they
// are still there then.
std::mutex& liveMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<HttpClient::Backend*>& liveClients() {
  static auto* clients = new std::vector<HttpClient::Backend*>;
  return *clients;
}

void stopEveryClient() {
  const std::lock_guard lock(liveMutex());
  for (HttpClient::Backend* client : liveClients()) client->stop();
}

}  // namespace

HttpClient::Backend::Backend() : curl_(loadCurl()) {
  if (curl_ == nullptr) {
    std::fflush(stdout);
    printText(stderr,
              "luahost: there is no libcurl.so.4 here (Debian's libcurl4): every HTTP request "
              "fails\n");
    std::fflush(stderr);
    return;
  }
  multi_ = curl_->multi_init();
  if (multi_ == nullptr) return;
  {
    const std::lock_guard lock(liveMutex());
    liveClients().push_back(this);
  }
  thread_ = std::thread([this] { run(); });
}

HttpClient::Backend::~Backend() {
  {
    const std::lock_guard lock(liveMutex());
    std::erase(liveClients(), this);
  }
  stop();
  waiting_.clear();
  if (multi_ != nullptr) curl_->multi_cleanup(multi_);
}

void HttpClient::Backend::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (multi_ != nullptr) curl_->multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
}

void HttpClient::Backend::fail(std::uint64_t id) {
  HttpResponse response;
  response.id = id;
  response.failure = "unsuccessful";
  const std::lock_guard lock(mutex_);
  done_.push_back(std::move(response));
}

// No exception goes back into curl: a callback that cannot keep what came
// answers 0, and curl ends the request.
std::size_t HttpClient::Backend::onBody(char* data, std::size_t size, std::size_t count,
                                        void* transfer) {
  try {
    static_cast<Transfer*>(transfer)->response.body.append(data, size * count);
  } catch (const std::exception&) {
    return 0;
  }
  return size * count;
}

// Each line of each response's head, the status line first: only the last
// response's (after redirects) are kept.
std::size_t HttpClient::Backend::onHeader(char* data, std::size_t size, std::size_t count,
                                          void* transfer) {
  HttpHeaders& headers = static_cast<Transfer*>(transfer)->response.headers;
  const std::string_view line(data, size * count);
  try {
    if (line.starts_with("HTTP/")) {
      headers.clear();
    } else {
      addHeaderLine(headers, line);
    }
  } catch (const std::exception&) {
    return 0;
  }
  return line.size();
}

void HttpClient::Backend::start(std::uint64_t id, const HttpRequest& request) {
  if (multi_ == nullptr) return fail(id);
  auto transfer = std::make_unique<Transfer>(curl_);
  transfer->response.id = id;
  CURL* easy = transfer->easy = curl_->easy_init();
  if (easy == nullptr) return fail(id);
  const auto set = curl_->easy_setopt;
  set(easy, CURLOPT_URL, request.url.c_str());
  set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(easy, CURLOPT_FOLLOWLOCATION, 1L);
  set(easy, CURLOPT_MAXREDIRS, 10L);
  set(easy, CURLOPT_NOSIGNAL, 1L);  // from a thread: no alarm for name lookups
  set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 1000));
  set(easy, CURLOPT_USERAGENT, "luahost");
  set(easy, CURLOPT_PRIVATE, transfer.get());
  set(easy, CURLOPT_WRITEFUNCTION, &Backend::onBody);
  set(easy, CURLOPT_WRITEDATA, transfer.get());
  set(easy, CURLOPT_HEADERFUNCTION, &Backend::onHeader);
  set(easy, CURLOPT_HEADERDATA, transfer.get());
  if (request.method == "HEAD") {
    set(easy, CURLOPT_NOBODY, 1L);
  } else if (request.hasBody || request.method == "POST") {
    // A POST without data of its own would read standard input.
    set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
  }
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD") {
    set(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET" && request.hasBody) {
    set(easy, CURLOPT_CUSTOMREQUEST, "GET");
  }
  bool typed = false;
  for (const auto& [name, value] : request.headers) {
    // "Name;" sends a header with no value: "Name:" would take curl's away.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer->headers = curl_->slist_append(transfer->headers, line.c_str());
    typed = typed || strcasecmp(name.c_str(), "Content-Type") == 0;
  }
  if (request.hasBody && !typed && !request.contentType.empty()) {
    const std::string line = "Content-Type: " + request.contentType;
    transfer->headers = curl_->slist_append(transfer->headers, line.c_str());
  }
  // No waiting for "100 Continue" before a large body.
  transfer->headers = curl_->slist_append(transfer->headers, "Expect:");
  set(easy, CURLOPT_HTTPHEADER, transfer->headers);
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      transfer->response.failure = "unsuccessful";
      done_.push_back(std::move(transfer->response));
      return;
    }
    waiting_.push_back(std::move(transfer));
  }
  curl_->multi_wakeup(multi_);
}

std::vector<HttpResponse> HttpClient::Backend::finished() {
  const std::lock_guard lock(mutex_);
  return std::exchange(done_, {});
}

void HttpClient::Backend::complete(Transfer& transfer, CURLcode result) {
  HttpResponse& response = transfer.response;
  if (result == CURLE_OK) {
    long code = 0;
    curl_->easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    response.code = static_cast<int>(code);
  } else {
    response.failure = result == CURLE_OPERATION_TIMEDOUT ? "timeout"
                       : result == CURLE_URL_MALFORMAT    ? "invalid url"
                                                          : "unsuccessful";
    response.body.clear();
    response.headers.clear();
  }
  const std::lock_guard lock(mutex_);
  done_.push_back(std::move(response));
}

void HttpClient::Backend::run() {
  std::vector<std::unique_ptr<Transfer>> running;
  try {
    perform(running);
  } catch (const std::exception&) {
    // Out of memory: what was running fails, and nothing more runs.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const std::unique_ptr<Transfer>& transfer : running) {
      HttpResponse& response = transfer->response;
      response.failure = "unsuccessful";
      try {
        done_.push_back(std::move(response));
      } catch (const std::exception&) {
        break;
      }
    }
  }
  for (const std::unique_ptr<Transfer>& transfer : running) {
    curl_->multi_remove_handle(multi_, transfer->easy);
  }
}

// Drives the requests until the client stops.
void HttpClient::Backend::perform(std::vector<std::unique_ptr<Transfer>>& running) {
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> added;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      added.swap(waiting_);
    }
    for (std::unique_ptr<Transfer>& transfer : added) {
      if (curl_->multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
        fail(transfer->response.id);
        continue;
      }
      running.push_back(std::move(transfer));
    }
    int active = 0;
    curl_->multi_perform(multi_, &active);
    int left = 0;
    while (CURLMsg* message = curl_->multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* data = nullptr;
      curl_->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
      const auto found = std::find_if(running.begin(), running.end(), [&](const auto& transfer) {
        return transfer.get() == reinterpret_cast<Transfer*>(data);
      });
      if (found == running.end()) continue;
      const CURLcode result = message->data.result;
      curl_->multi_remove_handle(multi_, (*found)->easy);
      complete(**found, result);
      running.erase(found);
    }
    curl_->multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

HttpClient::HttpClient() : backend_(std::make_unique<Backend>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::start(std::uint64_t id, const HttpRequest& request) {
  backend_->start(id, request);
}

std::vector<HttpResponse> HttpClient::finished() { return backend_->finished(); }
