/*
 * Prepares a scratch directory with an account, a mail and a recipient, runs the program on it and
 * reads the result back from its log. The constructor writes the files, Send starts the program
 * and measures it, and the log queries read the file anew on each call, so they make sense only
 * after Send.
 */
#include "tests/hardening/BatchRun.h"

#include <filesystem>
#include <sstream>

#include "accounts/StoredPassword.h"

TBatchRun::TBatchRun(const TBatchAccount& account) {
  std::filesystem::create_directories(dir.File("velquint"));
  // Send points XDG_CONFIG_HOME at the scratch directory, so the INI file goes into its velquint
  // folder.
  dir.Write("velquint/Velquint.ini",
            "[SETTINGS]\nReadTimeOut=" + std::to_string(account.readTimeoutMs) +
                "\n[ACCOUNT-Test]\nSMTPServer=localhost\nSMTPPort=" + std::to_string(account.port) +
                "\nSMTPAuthentification=" + account.auth + "\nUsername=" + account.user + "\nPassword=" +
                PasswordToIni(account.password) + "\nSenderRealname=Test Sender\nSenderEmail=sender@example.org\n");
  dir.Write("mail.txt", "Hallo,\nein Test.\n");
  dir.Write("to.txt", "anna@example.org\n");
}

TRunResult TBatchRun::Send(const std::vector<std::string>& attachments) {
  std::vector<std::string> arguments = {"/A:Test", "/S:Test", "/M:" + dir.File("mail.txt"), "/T:" + dir.File("to.txt"),
                                        "/LOG",    "/SILENT"};
  // Attachments are passed as a list file with one path per line; without any, the parameter is
  // left out.
  if (!attachments.empty()) {
    std::string list;
    for (const std::string& path : attachments) list += path + "\n";
    arguments.push_back("/D:" + dir.Write("attachments.txt", list));
  }
  auto start = std::chrono::steady_clock::now();
  TRunResult result = RunVelquint({.arguments = arguments,
                                   .workingDirectory = dir.Path(),
                                   .environment = {{"XDG_CONFIG_HOME", dir.Path()}, {"TMPDIR", dir.Path()}},
                                   .timeoutMs = 60000});
  // Includes starting and ending the process, and is replaced by each Send.
  elapsed_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return result;
}

std::vector<std::string> TBatchRun::Log() const {
  std::vector<std::string> texts;
  std::istringstream in(dir.Read("velquint/Logfile.log"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cuts at the first separator only: "time : SMTP.Sendmail : OK" becomes "SMTP.Sendmail : OK",
    // which the queries below look for. A line without a separator stays whole.
    size_t at = line.find(" : ");
    texts.push_back(at == std::string::npos ? line : line.substr(at + 3));
  }
  return texts;
}

std::string TBatchRun::LoggedError() const {
  static const std::string kError = "SMTP.Sendmail : Error:";
  for (const std::string& line : Log()) {
    size_t at = line.find(kError);
    // The first error wins, and a space after the colon stays in the result.
    if (at != std::string::npos) return line.substr(at + kError.size());
  }
  return {};
}

bool TBatchRun::LoggedSent() const {
  // One sent mail is enough, even if the log also holds errors.
  for (const std::string& line : Log())
    if (line.find("SMTP.Sendmail : OK") != std::string::npos) return true;
  return false;
}
