// HTTP and HTTPS requests made off the caller's thread: start hands one
// over and returns at once, finished gives those done since. One interface,
// a backend a system, each a file: libcurl, loaded when the first request
// starts (http_curl.cpp), and the system's WinHTTP on Windows
// (http_winhttp.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;      // http:// or https:// (checked: checkRequest)
  std::string method;   // GET, POST, HEAD, PUT, DELETE, PATCH or OPTIONS
  HttpHeaders headers;  // names that are tokens, values without line breaks
  bool hasBody = false;
  std::string body;
  std::string contentType;  // with a body
  double timeout = 60;      // seconds for the whole request
};

struct HttpResponse {
  std::uint64_t id = 0;
  // Empty when a response came; otherwise what the script's failure
  // callback gets: "timeout", "invalid url" (one the system's library
  // cannot read), or "unsuccessful" (no connection, no response, a redirect
  // elsewhere than to http or https).
  std::string failure;
  int code = 0;
  std::string body;
  HttpHeaders headers;  // the last response's, when redirects were followed
};

// Why the request cannot be made ("invalid url", "invalid request"), or
// empty: only http and https, a known method, no header that could end
// its line and start another.
std::string checkRequest(const HttpRequest& request);

// Adds a line of a response's head, "Name: value", to headers: a name met
// again gets its values joined by ", ".
void addHeaderLine(HttpHeaders& headers, std::string_view line);

class HttpClient {
 public:
  HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  // Cancels the requests still running.
  ~HttpClient();

  // Starts a request checkRequest passed; its response comes from finished
  // under id, failed too when the system cannot make it.
  void start(std::uint64_t id, const HttpRequest& request);
  // The requests done since the last call, those past their timeout
  // included.
  std::vector<HttpResponse> finished();

  // What does the work: each backend's file defines it.
  class Backend;

 private:
  std::unique_ptr<Backend> backend_;
};
