// RunProgram on Windows: CreateProcessW with pipes for stdout and stderr, each read by a thread
// of its own, the environment block and the command line built by the Windows rules.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "platform/win32/ChildStartup.h"
#include "platform/win32/QuotedArgument.h"
#include "platform/win32/WideText.h"
#include "tests/support/RunVelquint.h"

namespace {

// The console program writes its lines in the C runtime's text mode, ended by CR LF; the
// tests compare them as the lines of the Linux program.
void EndLinesWithLf(std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  text = std::move(lines);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The test's environment without DISPLAY, WAYLAND_DISPLAY and the names the options set, then
// the options' entries: a block of NUL-ended entries ending with one more NUL.
std::wstring EnvironmentBlock(const TRunOptions& options) {
  std::wstring block;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    const std::wstring name = text.substr(0, text.find(L'=', 1));  // "=C:" entries start with '='
    bool dropped = SameName(name, L"DISPLAY") || SameName(name, L"WAYLAND_DISPLAY");
    for (const auto& [key, value] : options.environment) dropped = dropped || SameName(name, Widen(key));
    if (!dropped) block += text + L'\0';
  }
  FreeEnvironmentStringsW(current);
  for (const auto& [key, value] : options.environment) block += Widen(key + "=" + value) + L'\0';
  return block + L'\0';
}

// The tests give the settings folder with XDG_CONFIG_HOME, which the Linux program reads; the
// Windows program's is the known folder RoamingAppData, which no variable moves. So where the
// test has put a Velquint.ini into that folder, the program runs from there as a portable
// installation, which keeps its INI file and log beside itself: linked there, not copied.
std::string ProgramInSettingsFolder(const TRunOptions& options, const std::string& binary) {
  std::string home;
  if (const char* inherited = std::getenv("XDG_CONFIG_HOME")) home = inherited;
  for (const auto& [key, value] : options.environment)
    if (key == "XDG_CONFIG_HOME") home = value;
  const std::string folder = home + "/velquint/";
  if (home.empty() || GetFileAttributesW(Widen(folder + "Velquint.ini").c_str()) == INVALID_FILE_ATTRIBUTES)
    return binary;
  const std::string beside = folder + binary.substr(binary.find_last_of("/\\") + 1);
  const bool there = GetFileAttributesW(Widen(beside).c_str()) != INVALID_FILE_ATTRIBUTES ||
                     CreateHardLinkW(Widen(beside).c_str(), Widen(binary).c_str(), nullptr) ||
                     CopyFileW(Widen(binary).c_str(), Widen(beside).c_str(), TRUE);
  return there ? beside : binary;
}

void ReadAll(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

}  // namespace

TRunResult RunProgram(const TRunOptions& options, const std::string& defaultBinary) {
  const std::string binary = options.binary.empty() ? ProgramInSettingsFolder(options, defaultBinary) : options.binary;
  std::wstring commandLine = QuotedArgument(Widen(binary));
  for (const std::string& argument : options.arguments) commandLine += L" " + QuotedArgument(Widen(argument));
  std::wstring environment = EnvironmentBlock(options);

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inheritable, 0) || !CreatePipe(&errRead, &errWrite, &inheritable, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);

  TChildStartup startup(input, outWrite, errWrite);
  if (!startup.Ready()) throw std::runtime_error("cannot make the list of inherited handles");
  PROCESS_INFORMATION process{};
  const std::wstring directory = Widen(options.workingDirectory);
  // Wine reports a child that ended while it was being set up as ERROR_INTERNAL_ERROR; on a
  // loaded machine that happened once, and the same start a moment later works.
  BOOL started = FALSE;
  DWORD error = ERROR_INTERNAL_ERROR;
  for (int attempt = 0; !started && error == ERROR_INTERNAL_ERROR && attempt < 3; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(Widen(binary).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                             environment.data(), directory.empty() ? nullptr : directory.c_str(),
                             startup.Info(), &process);
    error = started ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(input);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + binary + ": Windows error " + std::to_string(error));
  }

  TRunResult result;
  std::thread outReader(ReadAll, outRead, std::ref(result.out));
  std::thread errReader(ReadAll, errRead, std::ref(result.err));
  std::thread watcher;
  if (options.whileRunning) watcher = std::thread(options.whileRunning, static_cast<int>(process.dwProcessId));
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeoutMs)) != WAIT_OBJECT_0) {
    result.timedOut = true;
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  // Programs the child started may hold the pipes' ends still: the readers end with them.
  outReader.join();
  errReader.join();
  EndLinesWithLf(result.out);
  EndLinesWithLf(result.err);
  if (watcher.joinable()) watcher.join();
  DWORD exitCode = 0;
  if (!result.timedOut && GetExitCodeProcess(process.hProcess, &exitCode)) result.exitCode = static_cast<int>(exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}
