#pragma once
// Running the built velquint binary as a child process, for end-to-end tests.
//
//   TScratchDir dir;
//   dir.Write("mail.txt", "Hallo\n");
//   TRunResult r = RunVelquint({.arguments = {"/a:demo1", "/m:mail.txt"}, .workingDirectory = dir.Path(),
//                               .environment = {{"XDG_CONFIG_HOME", dir.Path()}}});
//   EXPECT_EQ(r.exitCode, 1);
//
// The child never sees DISPLAY or WAYLAND_DISPLAY, so it runs without windows.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TRunOptions {
  std::vector<std::string> arguments = {};
  std::string workingDirectory = {};  // empty: the test's own
  // Added to (or replacing in) the test's environment.
  std::vector<std::pair<std::string, std::string>> environment = {};
  int timeoutMs = 30000;
  std::string binary = {};  // empty: the velquint binary of the build
  // Runs on a thread of its own while the child runs (e.g. to signal it at some point);
  // the child's exit is collected only after it has returned.
  std::function<void(int pid)> whileRunning = {};
};

struct TRunResult {
  int exitCode = -1;  // -1 when the child was killed or did not end normally
  bool timedOut = false;
  std::string out;
  std::string err;
  // On a time-out: the stacks of all the child's threads, taken before it was killed.
  std::string stacks;
};

// Runs the given program, or defaultBinary when options.binary is empty. A child still
// running at the time-out has its thread stacks dumped (to stderr and into the result),
// then is killed.
TRunResult RunProgram(const TRunOptions& options, const std::string& defaultBinary);

// VQ_BINARY_DIR is defined for the test programs, not for the support library itself.
// On Windows it is the console program, whose messages go to stderr as on Linux.
#if defined(VQ_BINARY_DIR) && defined(_WIN32)
inline TRunResult RunVelquint(const TRunOptions& options) {
  return RunProgram(options, VQ_BINARY_DIR "/velquintc.exe");
}
#elif defined(VQ_BINARY_DIR)
inline TRunResult RunVelquint(const TRunOptions& options) { return RunProgram(options, VQ_BINARY_DIR "/velquint"); }
#endif

// A private temporary directory, removed with everything in it when the object goes.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  // Full path of a name inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes the bytes to the named file and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it cannot be read.
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};
