// The display probe finds a display that answers on each way there is to reach one: a Wayland
// socket by path, the X socket in the abstract namespace and X over TCP.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DisplayProbe.h"
#include "tests/smtp/connection/LocalListener.h"

namespace {

// A listening local socket at a path, or with abstractName outside the file system.
class TLocalSocketListener {
 public:
  TLocalSocketListener(const std::string& name, bool abstractName) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstractName ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0) << name;
    EXPECT_EQ(listen(fd_, 4), 0);
  }
  ~TLocalSocketListener() { close(fd_); }

 private:
  int fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

// Sets the display variables for one probe and puts back what was there.
class TDisplayEnvironment {
 public:
  TDisplayEnvironment(const std::string& x11, const std::string& wayland) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
    if (!x11.empty()) setenv("DISPLAY", x11.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  }
  ~TDisplayEnvironment() {
    for (const auto& [name, value] : saved_) value ? (void)setenv(name, value->c_str(), 1) : (void)unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(DisplayProbe, ADisplayThatAnswersIsFoundWhicheverWayItIsReached) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vq-display-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string waylandPath = (folder / "wayland-0").string();
  const int x11Number = 40000 + getpid() % 20000;  // its abstract name is ours alone
  {
    TLocalSocketListener wayland(waylandPath, false);
    TLocalSocketListener x11("/tmp/.X11-unix/X" + std::to_string(x11Number), true);
    LocalListener tcp;
    ASSERT_GT(tcp.Port(), 6000);
    for (const auto& [x11Display, waylandDisplay] : {std::pair<std::string, std::string>{"", waylandPath},
                                                     {":" + std::to_string(x11Number), ""},
                                                     {"127.0.0.1:" + std::to_string(tcp.Port() - 6000) + ".0", ""},
                                                     {":" + std::to_string(x11Number + 1), waylandPath}}) {
      TDisplayEnvironment environment(x11Display, waylandDisplay);
      EXPECT_EQ(DisplayProblem(), "") << x11Display << " " << waylandDisplay;
      EXPECT_TRUE(DisplayReachable());
    }
  }
  // Gone, they no longer answer.
  TDisplayEnvironment environment("", waylandPath);
  EXPECT_EQ(DisplayProblem(), "WAYLAND_DISPLAY=" + waylandPath + " ist gesetzt, antwortet aber nicht");
  std::filesystem::remove_all(folder);
}
