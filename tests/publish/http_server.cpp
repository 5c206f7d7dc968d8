/*
 * Runs python3's HTTP server as a child process for as long as the object lives: the constructor
 * reads the port from the child's first line of output, address() builds URLs on it, and the
 * destructor stops and reaps the child.
 */
#include "tests/publish/http_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace devtools {

HttpServer::HttpServer(const std::string& folder) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "-d", folder.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end still open, the loop below would wait forever on a child that
  // exits without a line.
  close(out[1]);
  // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const size_t at = line.find("port ");
  if (at != std::string::npos) port_ = std::stoi(line.substr(at + 5));
}

HttpServer::~HttpServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string HttpServer::address(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

}  // namespace devtools
