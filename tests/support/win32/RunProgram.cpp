// RunProgram on Windows: CreateProcessW with pipes for stdout and stderr, each read by a thread
// of its own, the environment block and the command line built by the Windows rules.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <thread>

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

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

// One argument as the C runtime's splitting gives it back: quoted when it holds a blank or a
// quote, a quote escaped with a backslash and backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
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
    for (const auto& [key, value] : options.environment) dropped = dropped || SameName(name, Wide(key));
    if (!dropped) block += text + L'\0';
  }
  FreeEnvironmentStringsW(current);
  for (const auto& [key, value] : options.environment) block += Wide(key + "=" + value) + L'\0';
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
  if (home.empty() || GetFileAttributesW(Wide(folder + "Velquint.ini").c_str()) == INVALID_FILE_ATTRIBUTES)
    return binary;
  const std::string beside = folder + binary.substr(binary.find_last_of("/\\") + 1);
  const bool there = GetFileAttributesW(Wide(beside).c_str()) != INVALID_FILE_ATTRIBUTES ||
                     CreateHardLinkW(Wide(beside).c_str(), Wide(binary).c_str(), nullptr) ||
                     CopyFileW(Wide(binary).c_str(), Wide(beside).c_str(), TRUE);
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
  std::wstring commandLine = Quoted(Wide(binary));
  for (const std::string& argument : options.arguments) commandLine += L" " + Quoted(Wide(argument));
  std::wstring environment = EnvironmentBlock(options);

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherited, 0) || !CreatePipe(&errRead, &errWrite, &inherited, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring directory = Wide(options.workingDirectory);
  const BOOL started = CreateProcessW(Wide(binary).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                      directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  const DWORD error = GetLastError();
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
