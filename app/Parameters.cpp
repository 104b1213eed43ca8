#include "app/Parameters.h"

#include <algorithm>

#include "accounts/Account.h"
#include "run/RunState.h"
#include "run/Utilities.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/TextFile.h"
#include "platform/Utf8.h"

namespace {

constexpr int32_t kCompleteCount = 4;

int32_t requiredCount = 0;

// The line from its fourth character on, whichever key it holds.
std::string ValueOf(const std::string& line) {
  size_t pos = 0;
  for (int skipped = 0; skipped < 3 && pos < line.size(); ++skipped) NextCodePoint(line, pos);
  return line.substr(pos);
}

bool Complain(const std::string& text) {
  if (!RunFlags.silent) ShowMessageBox(text, "Velquint");
  return false;
}

std::string WithoutQuotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

struct TRecipientKey {
  const char* key;
  const char* kind;
  const char* label;
};
constexpr TRecipientKey kRecipientKeys[] = {{"/T:", "T", "MAILTO:"}, {"/C:", "C", "CC:"}, {"/B:", "B", "BCC:"}};

// One line of the parameter list; false after a failure was shown.
bool ApplyLine(const std::string& line) {
  const std::string upper = UpperCaseAscii(line);
  const std::string value = ValueOf(line);
  auto has = [&](const char* key) { return upper.find(key) != std::string::npos; };

  if (has("/A:") && !SelectAccountByName(value)) {
    return Complain("Der angegebene Accountname \"" + value + "\" wurde nicht gefunden.");
  }
  if (has("/S:")) {
    MailRequest.subject = WithoutQuotes(value);
    ++requiredCount;
  }
  if (has("/M:")) {
    if (!FileExists(value)) {
      return Complain("Die angegebene Datei mit dem Emailinhalt \"" + value + "\" wurde nicht gefunden.");
    }
    ++requiredCount;
    MailRequest.bodyLines = ReadTextFileLines(value);
  }
  for (const TRecipientKey& recipient : kRecipientKeys) {
    if (has(recipient.key) && !ReadRecipientFile(value, recipient.kind)) {
      return Complain(std::string("Die angegebene Datei mit den Adressaten (") + recipient.label + ") \"" + value +
                      "\" konnte nicht ausgewertet werden.");
    }
  }
  if (has("/D:") && !ReadAttachmentFile(value)) {
    return Complain("Die angegebene Datei mit den Dateianhängen \"" + value + "\" konnte nicht ausgewertet werden.");
  }
  if (has("/Y:")) {
    for (const char* choice : kContentTypeChoices) {
      if (SameTextAscii(choice, value)) {
        MailRequest.contentType = choice;
        break;
      }
    }
  }
  if (has("/ONEMAILPERRECEIPT")) MailRequest.oneMailPerRecipient = true;
  return true;
}

}  // namespace

bool SelectAccountByName(const std::string& name) {
  for (int i = 0; i < AccountCount(); ++i) {
    if (UpperCaseAscii(AccountTable[static_cast<size_t>(i)].Accountname) == UpperCaseAscii(name)) {
      MailRequest.accountIndex = i;
      ++requiredCount;
      return true;
    }
  }
  return false;
}

bool ReadRecipientFile(const std::string& path, const std::string& kind) {
  if (!FileExists(path)) return false;
  const std::string upperKind = UpperCaseAscii(kind);
  std::string* field = upperKind == "T"   ? &MailRequest.mailTo
                       : upperKind == "C" ? &MailRequest.mailCC
                       : upperKind == "B" ? &MailRequest.mailBCC
                                          : nullptr;
  if (field == nullptr) return false;
  std::string joined;
  for (const std::string& line : ReadTextFileLines(path)) {
    std::string address = TrimText(line);
    if (address.empty()) continue;
    if (!joined.empty()) joined += ';';
    joined += address;
  }
  if (joined.empty()) return false;
  *field = joined;
  ++requiredCount;
  return true;
}

bool ReadAttachmentFile(const std::string& path) {
  if (!FileExists(path)) return false;
  for (const std::string& line : ReadTextFileLines(path)) {
    if (FileExists(line)) AddAttachment(line);
  }
  return true;
}

bool ReadParameters(const std::vector<std::string>& parameters) {
  requiredCount = 0;
  RunFlags.silent = false;
  for (const std::string& parameter : parameters) {
    if (ContainsTextAscii(parameter, "/SILENT")) RunFlags.silent = true;
  }

  // A parameter file replaces the command line as the list; the last /P: wins.
  const std::vector<std::string>* list = &parameters;
  std::vector<std::string> fileLines;
  for (const std::string& parameter : parameters) {
    if (!ContainsTextAscii(parameter, "/P:")) continue;
    const std::string path = ValueOf(parameter);
    if (!FileExists(path)) return Complain("Die angegebene Parameter-Datei \"" + path + "\" wurde nicht gefunden.");
    fileLines = ReadTextFileLines(path);
    list = &fileLines;
  }

  for (const std::string& line : *list) {
    if (!ApplyLine(TrimText(line))) return false;
  }

  const bool complete = requiredCount >= kCompleteCount;
  if (RunFlags.logEnabled) RunFlags.batchMode = complete;
  // Four counted items need not include an account; such a request must never be sent.
  if (complete && RunFlags.batchMode && MailRequest.accountIndex < 0) return false;
  return RunFlags.logEnabled || complete;
}
