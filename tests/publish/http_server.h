// python3's HTTP server on a free port of 127.0.0.1, serving a folder, for a
// browser to load a published site from: a browser fetches nothing for a page
// opened from a file.
#pragma once

#include <sys/types.h>

#include <string>

namespace devtools {

class HttpServer {
 public:
  // Serves `folder` once the server has said where; port() is 0 when it did not start.
  explicit HttpServer(const std::string& folder);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  int port() const { return port_; }
  // http://127.0.0.1:PORT/path
  std::string address(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace devtools
