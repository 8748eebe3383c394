// HttpClient over WinHTTP, the system's own HTTP library (and its TLS):
// every request asynchronous, its steps run from the library's threads by
// onStatus. A request's handle is closed once, by whoever ends it first:
// its last step, its timeout, or the client's end; the request is freed
// when the library says the handle is closing.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "http_client.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
  return result;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

struct Transfer;

// What the client and the library's threads share; it lives for as long as
// a request still needs it, which may be past the client.
struct Shared {
  // Recursive: the library may run a step from within a call a step makes.
  std::recursive_mutex mutex;
  std::condition_variable_any closed;  // a request's handle has closed
  std::vector<Transfer*> live;         // until their handles close
  std::vector<HttpResponse> done;
};

struct Transfer {
  std::shared_ptr<Shared> shared;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  HttpResponse response;
  std::string body;  // sent from here: it must last until the send is done
  std::vector<char> buffer;
  Clock::time_point deadline;
  // Its response is among the done, or it was cancelled: no more calls on
  // its handle, which is closed or about to be.
  bool over = false;
};

constexpr DWORD kReadSize = 64 * 1024;

bool isHttp(std::wstring_view url) {
  const auto starts = [&](std::wstring_view scheme) {
    return url.size() >= scheme.size() &&
           CompareStringOrdinal(url.data(), static_cast<int>(scheme.size()), scheme.data(),
                                static_cast<int>(scheme.size()), TRUE) == CSTR_EQUAL;
  };
  return starts(L"http://") || starts(L"https://");
}

// The status code and the head of the response: the lines after the status
// line.
void readHead(Transfer& transfer) {
  DWORD code = 0;
  DWORD size = sizeof code;
  WinHttpQueryHeaders(transfer.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
  transfer.response.code = static_cast<int>(code);
  DWORD bytes = 0;
  WinHttpQueryHeaders(transfer.request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                      WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(transfer.request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                           WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return;
  }
  const std::string head = utf8(std::wstring_view(raw.data(), bytes / sizeof(wchar_t)));
  std::size_t start = head.find("\r\n");
  while (start != std::string::npos && start + 2 < head.size()) {
    const std::size_t end = head.find("\r\n", start + 2);
    addHeaderLine(transfer.response.headers,
                  std::string_view(head).substr(
                      start + 2, end == std::string::npos ? std::string::npos : end - start - 2));
    start = end;
  }
}

bool readMore(Transfer& transfer) {
  transfer.buffer.resize(kReadSize);
  return WinHttpReadData(transfer.request, transfer.buffer.data(), kReadSize, nullptr) != FALSE;
}

// The library's handle is closing: the request's last word.
void freeTransfer(Transfer* transfer) {
  const std::shared_ptr<Shared> shared = transfer->shared;
  WinHttpCloseHandle(transfer->connection);
  {
    const std::lock_guard lock(shared->mutex);
    std::erase(shared->live, transfer);
  }
  delete transfer;
  shared->closed.notify_all();
}

// Ends a request with its response or failure, unless it is over already:
// whether the caller is now to close its handle.
bool end(Transfer& transfer, std::string failure) {
  if (transfer.over) return false;
  HttpResponse& response = transfer.response;
  if (!failure.empty()) response = HttpResponse{response.id, std::move(failure), 0, {}, {}};
  transfer.shared->done.push_back(std::move(response));
  transfer.over = true;
  return true;
}

// The request's next step after the library's news: the failure that ends
// it, "" when the response is complete, null while it goes on.
const char* advance(Transfer& transfer, HINTERNET handle, DWORD status, LPVOID information,
                    DWORD length) {
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      return WinHttpReceiveResponse(handle, nullptr) ? nullptr : "unsuccessful";
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      readHead(transfer);
      return readMore(transfer) ? nullptr : "unsuccessful";
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      if (length == 0) return "";
      transfer.response.body.append(static_cast<const char*>(information), length);
      return readMore(transfer) ? nullptr : "unsuccessful";
    case WINHTTP_CALLBACK_STATUS_REDIRECT:
      // Not every WinHTTP refuses a redirect to another scheme (Wine's
      // follows one to ftp:// over HTTP).
      return isHttp(std::wstring_view(static_cast<const wchar_t*>(information), length))
                 ? nullptr
                 : "unsuccessful";
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      return static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError == ERROR_WINHTTP_TIMEOUT
                 ? "timeout"
                 : "unsuccessful";
    default:
      return nullptr;
  }
}

void CALLBACK onStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                       DWORD length) {
  auto* transfer = reinterpret_cast<Transfer*>(context);
  if (transfer == nullptr) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) return freeTransfer(transfer);
  bool close = false;
  {
    const std::lock_guard lock(transfer->shared->mutex);
    if (transfer->over) return;
    // No exception goes back into the library: out of memory, the request
    // ends.
    try {
      if (const char* failure = advance(*transfer, handle, status, information, length)) {
        close = end(*transfer, failure);
      }
    } catch (const std::exception&) {
      close = !transfer->over;
      transfer->over = true;
    }
  }
  if (close) WinHttpCloseHandle(handle);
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

 private:
  // A request that could not start: its failure is among the done.
  void fail(std::unique_ptr<Transfer> transfer, const char* failure);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  HINTERNET session_;
};

HttpClient::Backend::Backend()
    : session_(WinHttpOpen(L"luahost", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)) {}

// Cancels what still runs and waits a little for the library to let go of
// it: Windows' does at once; Wine's only once a pending receive returns,
// so past the wait the requests free themselves when it does (or the
// process ends first).
HttpClient::Backend::~Backend() {
  std::vector<HINTERNET> closing;
  {
    const std::lock_guard lock(shared_->mutex);
    for (Transfer* transfer : shared_->live) {
      if (!transfer->over) {
        transfer->over = true;
        closing.push_back(transfer->request);
      }
    }
  }
  for (HINTERNET request : closing) WinHttpCloseHandle(request);
  {
    std::unique_lock lock(shared_->mutex);
    shared_->closed.wait_for(lock, std::chrono::milliseconds(250),
                             [&] { return shared_->live.empty(); });
  }
  if (session_ != nullptr) WinHttpCloseHandle(session_);
}

void HttpClient::Backend::fail(std::unique_ptr<Transfer> transfer, const char* failure) {
  {
    const std::lock_guard lock(shared_->mutex);
    end(*transfer, failure);
  }
  if (transfer->connection != nullptr) WinHttpCloseHandle(transfer->connection);
}

void HttpClient::Backend::start(std::uint64_t id, const HttpRequest& request) {
  // Everything that allocates first: once the library has the request, no
  // exception may leave it half made.
  auto owned = std::make_unique<Transfer>();
  Transfer* transfer = owned.get();
  transfer->shared = shared_;
  transfer->response.id = id;
  transfer->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(request.timeout));
  if (request.hasBody) transfer->body = request.body;
  if (session_ == nullptr) return fail(std::move(owned), "unsuccessful");
  const std::wstring url = wide(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return fail(std::move(owned), "invalid url");
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                      std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const std::wstring method = wide(request.method);
  std::string lines;
  bool typed = false;
  for (const auto& [name, value] : request.headers) {
    lines += name + ": " + value + "\r\n";
    typed = typed || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1,
                                    "Content-Type", -1) == CSTR_EQUAL;
  }
  if (request.hasBody && !typed && !request.contentType.empty()) {
    lines += "Content-Type: " + request.contentType + "\r\n";
  }
  const std::wstring headers = wide(lines);
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->live.reserve(shared_->live.size() + 1);
  }

  transfer->connection = WinHttpConnect(session_, host.c_str(), parts.nPort, 0);
  if (transfer->connection == nullptr) return fail(std::move(owned), "unsuccessful");
  transfer->request =
      WinHttpOpenRequest(transfer->connection, method.c_str(), path.c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (transfer->request == nullptr) return fail(std::move(owned), "unsuccessful");
  HINTERNET handle = transfer->request;
  auto context = reinterpret_cast<DWORD_PTR>(transfer);
  WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  if (WinHttpSetStatusCallback(handle, onStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                   WINHTTP_CALLBACK_FLAG_HANDLES | WINHTTP_CALLBACK_FLAG_REDIRECT,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    WinHttpCloseHandle(handle);
    return fail(std::move(owned), "unsuccessful");
  }
  // Redirects as with libcurl: to http and https, from either.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
  WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  const int milliseconds = static_cast<int>(std::min(request.timeout * 1000, 2.0e9));
  WinHttpSetTimeouts(handle, milliseconds, milliseconds, milliseconds, milliseconds);
  if (!headers.empty()) {
    WinHttpAddRequestHeaders(handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                             WINHTTP_ADDREQ_FLAG_ADD);
  }
  // From here the request frees itself, when its handle closes.
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->live.push_back(owned.release());
  }
  const auto size = static_cast<DWORD>(transfer->body.size());
  if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          size == 0 ? WINHTTP_NO_REQUEST_DATA : transfer->body.data(), size, size,
                          context)) {
    bool close = false;
    {
      const std::lock_guard lock(shared_->mutex);
      close = end(*transfer, "unsuccessful");
    }
    if (close) WinHttpCloseHandle(handle);
  }
}

std::vector<HttpResponse> HttpClient::Backend::finished() {
  std::vector<HINTERNET> overdue;
  std::vector<HttpResponse> done;
  {
    const std::lock_guard lock(shared_->mutex);
    const Clock::time_point now = Clock::now();
    for (Transfer* transfer : shared_->live) {
      if (now >= transfer->deadline && end(*transfer, "timeout")) {
        overdue.push_back(transfer->request);
      }
    }
    done.swap(shared_->done);
  }
  for (HINTERNET request : overdue) WinHttpCloseHandle(request);
  return done;
}

HttpClient::HttpClient() : backend_(std::make_unique<Backend>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::start(std::uint64_t id, const HttpRequest& request) {
  backend_->start(id, request);
}

std::vector<HttpResponse> HttpClient::finished() { return backend_->finished(); }
