#pragma once
// Base of the client and its I/O handlers: status texts and progress ("work") events.
#include <cstdint>
#include <functional>
#include <string>

enum TVqStatus {
  hsResolving,
  hsConnecting,
  hsConnected,
  hsDisconnecting,
  hsDisconnected,
  hsStatusText,
  ftpTransfer,
  ftpReady,
  ftpAborted
};

enum TWorkMode { wmRead, wmWrite };

struct TVqWorkCounter {
  int64_t Position = 0;
  int64_t Maximum = 0;  // announced total, 0 when not announced
  int32_t Depth = 0;    // nesting of StartWork calls
};

class TVqComponent;
using TVqStatusEvent = std::function<void(TVqComponent* sender, TVqStatus status, const std::string& text)>;
using TWorkBeginEvent = std::function<void(TVqComponent* sender, TWorkMode mode, int64_t maximum)>;
using TWorkEvent = std::function<void(TVqComponent* sender, TWorkMode mode, int64_t position)>;
using TWorkEndEvent = std::function<void(TVqComponent* sender, TWorkMode mode)>;

class TVqComponent {
 public:
  TVqComponent() = default;
  virtual ~TVqComponent() = default;
  TVqComponent(const TVqComponent&) = delete;
  TVqComponent& operator=(const TVqComponent&) = delete;

  TVqStatusEvent OnStatus;
  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;

  // Raises OnStatus with the kind's format ("Connecting to %s.") filled with argument.
  void DoStatus(TVqStatus status, const std::string& argument = "");
  static std::string StatusText(TVqStatus status, const std::string& argument = "");

  // Work phases; with a WorkSink every call goes to the sink instead.
  void StartWork(TWorkMode mode, int64_t maximum = 0);
  void AddWork(TWorkMode mode, int64_t count);
  void FinishWork(TWorkMode mode);

  TVqComponent* WorkSink() const { return workSink_; }
  void SetWorkSink(TVqComponent* sink) { workSink_ = sink; }
  const TVqWorkCounter& WorkCounter(TWorkMode mode) const { return counters_[mode]; }

 private:
  TVqWorkCounter counters_[2];
  TVqComponent* workSink_ = nullptr;
};
