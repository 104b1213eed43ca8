#include "platform/ChildProcess.h"

#include <windows.h>

#include <atomic>
#include <string_view>

#include "platform/win32/ChildStartup.h"
#include "platform/win32/QuotedArgument.h"
#include "platform/win32/WideText.h"

// The program runs in a job object that kills every process in it when its last handle closes:
// when the object ends, and also when Velquint is killed, since the system then closes the
// handle. Its output comes through a named pipe read with overlapped I/O, so that one wait
// covers "output arrived", "the program ended" and the deadline.
namespace {

constexpr DWORD kPipeBuffer = 4096;
constexpr int kNotFound = 127;
constexpr int kKilledSignal = 9;  // reported as the posix build reports SIGKILL

bool IsProgramFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A name with a folder is taken as it is; a bare name is looked up in PATH (also with ".exe"),
// never in the current directory. Empty when not found.
std::wstring ProgramPath(const std::wstring& name) {
  const auto withExe = [](const std::wstring& path) {
    if (IsProgramFile(path)) return path;
    return IsProgramFile(path + L".exe") ? path + L".exe" : std::wstring();
  };
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return withExe(name);
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (!folder.empty()) {
      if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
      if (std::wstring found = withExe(folder + name); !found.empty()) return found;
    }
    start = end + 1;
  }
  return {};
}

void CloseHandleOnce(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

// The read end overlapped, the write end (the program's standard output) inheritable.
bool OpenOutputPipe(HANDLE& readEnd, HANDLE& writeEnd) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\velquint-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial++) + L"-" + std::to_wstring(::GetTickCount64());
  readEnd = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, kPipeBuffer, 0, nullptr);
  if (readEnd == INVALID_HANDLE_VALUE) {
    readEnd = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  writeEnd = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) {
    writeEnd = nullptr;
    CloseHandleOnce(readEnd);
    return false;
  }
  return true;
}

HANDLE OpenNulDevice() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE KillingJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

DWORD LeftMs(const TChildDeadline& deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

}  // namespace

struct TChildProcess::TState {
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  HANDLE output = nullptr;  // read end of the program's standard output
  OVERLAPPED read{};
  char buffer[kPipeBuffer] = {};
  bool reading = false;   // a read is pending on `output`
  bool notFound = false;  // nothing was started: the program is not there
  bool reaped = true;

  // Starts a read unless one is pending; false at the end of the output.
  bool StartRead() {
    if (output == nullptr) return false;
    if (reading) return true;
    ::ResetEvent(read.hEvent);
    if (::ReadFile(output, buffer, sizeof buffer, nullptr, &read) || ::GetLastError() == ERROR_IO_PENDING) {
      reading = true;
      return true;
    }
    CloseHandleOnce(output);
    return false;
  }
  // Takes the finished read, or, with `wait` false, gives up on a pending one. False at the end.
  bool FinishRead(std::string& out, bool wait) {
    DWORD got = 0;
    if (::GetOverlappedResult(output, &read, &got, wait ? TRUE : FALSE)) {
      reading = false;
      out.append(buffer, got);
      return true;
    }
    if (::GetLastError() == ERROR_IO_INCOMPLETE) return false;
    reading = false;
    CloseHandleOnce(output);
    return false;
  }
  void CancelRead() {
    if (!reading) return;
    ::CancelIoEx(output, &read);
    DWORD got = 0;
    ::GetOverlappedResult(output, &read, &got, TRUE);
    reading = false;
  }
};

TChildProcess::TChildProcess() : state_(std::make_unique<TState>()) {
  state_->read.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TChildProcess::~TChildProcess() {
  if (!state_->reaped) EndAndReap();
  state_->CancelRead();
  CloseHandleOnce(state_->output);
  CloseHandleOnce(state_->process);
  CloseHandleOnce(state_->job);
  CloseHandleOnce(state_->read.hEvent);
}

TChildStart TChildProcess::Start(const std::vector<std::string>& argv) {
  const std::wstring program = ProgramPath(Widen(argv[0]));
  if (program.empty()) {
    state_->notFound = true;
    state_->reaped = false;
    return TChildStart::Started;  // ends at once with 127, as when exec finds no program
  }
  std::wstring commandLine;
  for (const std::string& word : argv) commandLine += (commandLine.empty() ? L"" : L" ") + QuotedArgument(Widen(word));

  HANDLE writeEnd = nullptr;
  HANDLE nul = OpenNulDevice();
  if (state_->read.hEvent == nullptr || nul == INVALID_HANDLE_VALUE || !OpenOutputPipe(state_->output, writeEnd)) {
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    return TChildStart::NoPipe;
  }
  TChildStartup startup(nul, writeEnd, nul);
  state_->job = startup.Ready() ? KillingJob() : nullptr;
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes the job.
  const bool ready = state_->job != nullptr &&
                     ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT |
                                          CREATE_UNICODE_ENVIRONMENT,
                                      nullptr, nullptr, startup.Info(), &started);
  ::CloseHandle(writeEnd);
  ::CloseHandle(nul);
  if (!ready) return TChildStart::NoProcess;
  state_->process = started.hProcess;
  state_->reaped = false;
  if (!::AssignProcessToJobObject(state_->job, started.hProcess)) {
    ::TerminateProcess(started.hProcess, 1);
    ::CloseHandle(started.hThread);
    EndAndReap();
    return TChildStart::NoProcess;
  }
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  return TChildStart::Started;
}

TChildWait TChildProcess::Wait(const TChildDeadline& deadline, std::string& output) {
  if (state_->notFound) return {.ended = true};
  HANDLE watched[2] = {state_->process, state_->read.hEvent};
  const DWORD count = state_->StartRead() ? 2 : 1;
  const DWORD which = ::WaitForMultipleObjects(count, watched, FALSE, LeftMs(deadline));
  if (which == WAIT_TIMEOUT || which == WAIT_FAILED) return {.timedOut = true};
  if (count == 2 && ::WaitForSingleObject(state_->read.hEvent, 0) == WAIT_OBJECT_0) state_->FinishRead(output, true);
  return {.ended = ::WaitForSingleObject(state_->process, 0) == WAIT_OBJECT_0};
}

TChildExit TChildProcess::EndAndReap() {
  if (state_->reaped) return {};
  state_->reaped = true;
  if (state_->notFound) return {.code = kNotFound};
  const bool endedByItself = ::WaitForSingleObject(state_->process, 0) == WAIT_OBJECT_0;
  ::TerminateJobObject(state_->job, 1);  // also whatever the program started
  ::WaitForSingleObject(state_->process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(state_->process, &code);
  if (!endedByItself) return {.signal = kKilledSignal};
  return {.code = static_cast<int>(code)};
}

bool TChildProcess::ReadAvailable(std::string& output) {
  if (state_->notFound || !state_->StartRead()) return false;
  if (state_->FinishRead(output, false)) return true;
  // Nothing waiting: a process that left the job may still hold the pipe open, so only what is
  // already there counts.
  state_->CancelRead();
  return false;
}
