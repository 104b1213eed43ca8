/*
 * Runs outside tools and the program under test as child processes and hands back their exit code
 * and output for the tests to judge. BuildTool finds the build's own cmake or cpack, and RunTool
 * accepts its full path as well as a bare name, which it resolves through ToolPath. SendWith
 * writes an account, a mail and a recipient list into the caller's scratch directory and then
 * starts the program there, so the files must exist before the run.
 */
#include "tests/install/Installed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/StoredPassword.h"
#include "tests/support/TestPki.h"

std::string ToolPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  // Empty PATH entries are passed over, and the first executable match wins, as in a shell.
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

TRunResult RunTool(const std::string& name, std::vector<std::string> arguments, int timeoutMs) {
  const std::string tool = name.find('/') == std::string::npos ? ToolPath(name) : name;
  // A nonfatal check, because googletest's ASSERT macros cannot be used in a function that returns
  // a value; the caller gets a default result instead.
  EXPECT_FALSE(tool.empty()) << name << " is not installed (scripts/install-deps.sh)";
  if (tool.empty()) return {};
  return RunProgram({.arguments = std::move(arguments), .timeoutMs = timeoutMs, .binary = tool}, tool);
}

// CMAKE_COMMAND in the cache names the cmake of this build; cpack lies beside it.
std::string BuildTool(const std::string& name) {
  // If the cache cannot be read or lacks the key, the loop ends and the bare name is returned,
  // which RunTool then looks up on PATH. With "CMAKE_COMMAND:INTERNAL=/opt/bin/cmake", the name
  // "cpack" becomes /opt/bin/cpack.
  std::ifstream cache(VQ_BINARY_DIR "/CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(key, 0) == 0) {
      return (std::filesystem::path(line.substr(key.size())).parent_path() / name).string();
    }
  }
  return name;
}

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TRunResult SendWith(const std::string& program, const TScratchDir& dir, const SmtpTestServer& server,
                    std::vector<std::pair<std::string, std::string>> environment) {
  TestPki::Get().TrustInEnvironment();
  std::filesystem::create_directories(dir.File("velquint"));
  // Port, user and password come from the running server, so the login matches what it expects;
  // the password goes through PasswordToIni because the INI holds the stored form.
  dir.Write("velquint/Velquint.ini", "[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" + std::to_string(server.Port()) +
                                         "\nSMTPAuthentification=satDefault\nUsername=" + server.Options().user +
                                         "\nPassword=" + PasswordToIni(server.Options().password) +
                                         "\nSenderRealname=Jörg Müller\nSenderEmail=joerg@example.org\n");
  dir.Write("mail.txt", "Hallo,\ninstalliert und versandt.\n");
  dir.Write("to.txt", "anna@example.org\n");
  // Makes dir the configuration root, where velquint/Velquint.ini was just written. The mail and
  // recipient files are named relative to the working directory, also dir.
  environment.emplace_back("XDG_CONFIG_HOME", dir.Path());
  return RunProgram({.arguments = {"/A:Test", "/S:Installiert", "/M:mail.txt", "/T:to.txt", "/SILENT"},
                     .workingDirectory = dir.Path(),
                     .environment = std::move(environment),
                     .timeoutMs = 60000},
                    program);
}
