/*
 * Tests whether a window server is there by opening a connection to the sockets that the
 * environment variables name, without sending anything over it. DisplayProblem makes the decision
 * and words the reason; DisplayReachable merely asks whether that reason is empty. Nothing is
 * remembered, so each call of either reads the variables and probes again.
 */
#include "app/DisplayProbe.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/StreamSocket.h"

namespace {

// The limit applies to each address, so a host name with several silent addresses can take several
// seconds.
constexpr int kProbeTimeoutMs = 1000;

// Zero means connected at once. EINPROGRESS means the attempt is still running and is awaited up
// to the limit; any other error counts as no answer.
bool AnswersWithin(const TSocketAddress& address) {
  TStreamSocket socket;
  if (socket.Open(address.Family()) != 0) return false;
  const int started = socket.StartConnect(address);
  return started == 0 || (started == EINPROGRESS && socket.AwaitConnect(kProbeTimeoutMs) == 0);
}

bool UnixSocketAnswers(const std::string& path, bool abstractName) {
  const std::optional<TSocketAddress> address = TSocketAddress::Local(path, abstractName);
  return address && AnswersWithin(*address);
}

bool TcpAnswers(const std::string& host, int port) {
  if (port < 0 || port > 65535) return false;  // no display number gives such a port
  const TNameLookup lookup = LookUpHost(host, static_cast<uint16_t>(port), std::nullopt);
  for (const TSocketAddress& address : lookup.addresses)
    if (AnswersWithin(address)) return true;
  return false;
}

// DISPLAY is [host]:number[.screen]; no host (or "unix") means the local socket.
bool X11DisplayAnswers(const std::string& display) {
  // The last colon separates the number, so colons within the host part stay with the host.
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  // atoi stops at the dot, which drops the screen: "localhost:10.0" gives 10 and is then tried at
  // port 6010.
  int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // The second try uses the same name in the abstract socket namespace of Linux, where a server
    // can listen without a file in /tmp.
    return UnixSocketAnswers(path, false) || UnixSocketAnswers(path, true);
  }
  return TcpAnswers(host, 6000 + number);
}

bool WaylandDisplayAnswers(const std::string& name) {
  // An absolute path is used as it stands; a plain name such as "wayland-0" is looked up in
  // XDG_RUNTIME_DIR, and without that variable there is no answer.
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
  // From here on every display that is set has failed to answer, so the unset variable alone
  // decides the wording.
  if (x11.empty()) return "WAYLAND_DISPLAY=" + wayland + " ist gesetzt, antwortet aber nicht";
  if (wayland.empty()) return "DISPLAY=" + x11 + " ist gesetzt, antwortet aber nicht";
  return "DISPLAY=" + x11 + " und WAYLAND_DISPLAY=" + wayland + " sind gesetzt, antworten aber nicht";
}
