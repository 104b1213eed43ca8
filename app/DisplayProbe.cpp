#include "app/DisplayProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kProbeTimeoutMs = 1000;

bool ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd waiting{fd, POLLOUT, 0};
  if (::poll(&waiting, 1, kProbeTimeoutMs) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool UnixSocketAnswers(const std::string& path, bool abstractName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstractName ? 1 : 0;  // abstract names start with a NUL byte
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ConnectWithin(fd, reinterpret_cast<sockaddr*>(&address),
                          static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size()));
  ::close(fd);
  return ok;
}

bool TcpAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    ok = ConnectWithin(fd, a->ai_addr, a->ai_addrlen);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

// DISPLAY is [host]:number[.screen]; no host (or "unix") means the local socket.
bool X11DisplayAnswers(const std::string& display) {
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return UnixSocketAnswers(path, false) || UnixSocketAnswers(path, true);
  }
  return TcpAnswers(host, 6000 + number);
}

bool WaylandDisplayAnswers(const std::string& name) {
  if (!name.empty() && name[0] == '/') return UnixSocketAnswers(name, false);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && UnixSocketAnswers(std::string(runtime) + "/" + name, false);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool DisplayReachable() { return DisplayProblem().empty(); }

std::string DisplayProblem() {
  const std::string x11 = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) return "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt";
  // A platform chosen explicitly without a window server (offscreen rendering) needs no socket.
  const std::string platform = Variable("QT_QPA_PLATFORM");
  if (platform == "offscreen" || platform == "minimal") return "";
  if (!wayland.empty() && WaylandDisplayAnswers(wayland)) return "";
  if (!x11.empty() && X11DisplayAnswers(x11)) return "";
  if (x11.empty()) return "WAYLAND_DISPLAY=" + wayland + " ist gesetzt, antwortet aber nicht";
  if (wayland.empty()) return "DISPLAY=" + x11 + " ist gesetzt, antwortet aber nicht";
  return "DISPLAY=" + x11 + " und WAYLAND_DISPLAY=" + wayland + " sind gesetzt, antworten aber nicht";
}
