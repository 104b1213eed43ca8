#pragma once
// A program started without a shell in a process group of its own: no input, its standard
// output piped back, its error output dropped. Whatever way the object ends, and also when
// Velquint itself is killed meanwhile, nothing the program started is left running.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// No value: no limit.
using TChildDeadline = std::optional<std::chrono::steady_clock::time_point>;

enum class TChildStart { Started, NoPipe, NoProcess };

struct TChildWait {
  bool timedOut = false;  // the deadline passed before anything happened
  bool ended = false;     // the program has ended
};

struct TChildExit {
  int signal = 0;  // the signal that ended it, else 0
  int code = -1;   // its exit status when it ended by itself, else -1; 127: not found
};

class TChildProcess {
 public:
  TChildProcess();
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // argv[0] is looked up in the search path; argv must not be empty.
  TChildStart Start(const std::vector<std::string>& argv);
  // Waits until output arrives, the program ends or the deadline passes; appends the output
  // that arrived to `output`.
  TChildWait Wait(const TChildDeadline& deadline, std::string& output);
  // Kills the whole group and collects the program's end. Reads after it take only what is
  // already in the pipe.
  TChildExit EndAndReap();
  // Appends output that is there without waiting; false when there is none (any more).
  bool ReadAvailable(std::string& output);

 private:
  struct TState;  // the system's handles
  std::unique_ptr<TState> state_;
};
