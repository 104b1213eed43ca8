#include "app/Parameters.h"

#include <algorithm>

#include "accounts/Account.h"
#include "app/DeliveryParameters.h"
#include "message/VqEMailAddress.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "platform/Utf8.h"
#include "run/RunState.h"
#include "run/Utilities.h"
#include "send/Composition.h"

namespace {

constexpr int32_t kCompleteCount = 4;

int32_t requiredCount = 0;

// The line from its fourth character on, whichever key it holds.
std::string ValueOf(const std::string& line) {
  size_t pos = 0;
  for (int skipped = 0; skipped < 3 && pos < line.size(); ++skipped) NextCodePoint(line, pos);
  return line.substr(pos);
}

bool complained = false;

bool Complain(const std::string& text) {
  complained = true;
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

// A line quoted in a message is cut so that the message stays readable.
std::string Shortened(std::string_view text) {
  constexpr size_t kShownCodePoints = 200;
  size_t pos = 0;
  for (size_t count = 0; count < kShownCodePoints && pos < text.size(); ++count) NextCodePoint(text, pos);
  return pos < text.size() ? std::string(text.substr(0, pos)) + "…" : std::string(text);
}

// Why a recipient line gives no usable address, read as the mail will read it; empty when
// every address it names is usable. An open quote or comment would swallow the lines after
// it, an item without an address would become an empty envelope address.
std::string RecipientLineProblem(TVqEMailAddressList& parsed, std::string_view line) {
  switch (parsed.SetAddressesText(NormalizeAddresses(line))) {
    case TAddressTextEnd::OpenQuote: return "ein Anführungszeichen nicht geschlossen ist";
    case TAddressTextEnd::OpenComment: return "eine Klammer nicht geschlossen ist";
    case TAddressTextEnd::Closed: break;
  }
  const bool allHaveAddress =
      std::all_of(parsed.begin(), parsed.end(), [](const TVqEMailAddressItem& item) { return !item.Address.empty(); });
  return !parsed.Empty() && allHaveAddress ? std::string() : "sie keine E-Mail-Adresse enthält";
}

// One line of the parameter list; false after a failure was shown.
bool ApplyLine(const std::string& line) {
  const std::string upper = UpperCaseAscii(line);
  if (IsDeliveryParameterLine(upper)) {
    const std::string problem = ApplyDeliveryParameter(line);
    return problem.empty() || Complain(problem);
  }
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
    std::string problem;
    if (has(recipient.key) && !ReadRecipientFile(value, recipient.kind, &problem)) {
      return Complain(std::string("Die angegebene Datei mit den Adressaten (") + recipient.label + ") \"" + value +
                      "\" konnte nicht ausgewertet werden." + (problem.empty() ? "" : "\r\r" + problem));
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

bool ReadParameterList(const std::vector<std::string>& parameters) {
  // A parameter file replaces the command line as the list; the last /P: wins.
  const std::vector<std::string>* list = &parameters;
  std::vector<std::string> fileLines;
  for (const std::string& parameter : parameters) {
    if (!HasOlderKey(parameter, "/P:")) continue;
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

}  // namespace

bool SelectAccountByName(const std::string& name) {
  for (int i = 0; i < AccountCount(); ++i) {
    if (SameTextAscii(AccountTable[static_cast<size_t>(i)].Accountname, name)) {
      MailRequest.accountIndex = i;
      ++requiredCount;
      return true;
    }
  }
  return false;
}

bool ReadRecipientFile(const std::string& path, const std::string& kind, std::string* problem) {
  if (!FileExists(path)) return false;
  const std::string upperKind = UpperCaseAscii(kind);
  std::string* field = upperKind == "T"   ? &MailRequest.mailTo
                       : upperKind == "C" ? &MailRequest.mailCC
                       : upperKind == "B" ? &MailRequest.mailBCC
                                          : nullptr;
  if (field == nullptr) return false;
  // The lines are joined straight from the file's text: a long list costs about its own
  // size once more, not an object per line.
  const std::string text = ReadInputText(path);
  std::string joined;
  joined.reserve(text.size());
  TVqEMailAddressList parsed;
  size_t lineNumber = 0;
  std::string failure;
  ForEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    if (!failure.empty()) return;
    const std::string address = TrimText(line);
    if (address.empty()) return;
    const std::string reason = RecipientLineProblem(parsed, address);
    if (!reason.empty()) {
      failure = "Zeile " + std::to_string(lineNumber) + " ergibt keine verwendbare Adresse, weil " + reason + ": " +
                Shortened(address) + "\rBitte die Zeile in der Datei berichtigen.";
      return;
    }
    if (!joined.empty()) joined += ';';
    joined += address;
  });
  if (!failure.empty()) {
    if (problem != nullptr) *problem = failure;
    return false;
  }
  if (joined.empty()) return false;
  *field = std::move(joined);
  ++requiredCount;
  return true;
}

bool ReadAttachmentFile(const std::string& path) {
  if (!FileExists(path)) return false;
  for (const std::string& line : ReadTextFileLines(path)) {
    if (!FileExists(line)) continue;
    CheckAttachmentSource(line);
    AddAttachment(line);
  }
  return true;
}

bool ReadParameters(const std::vector<std::string>& parameters, bool* explained) {
  requiredCount = 0;
  complained = false;
  RunFlags.silent = false;
  for (const std::string& parameter : parameters) {
    if (HasOlderKey(parameter, "/SILENT")) RunFlags.silent = true;
  }

  bool usable = false;
  try {
    usable = ReadParameterList(parameters);
  } catch (const EInputFileRefused& refused) {
    usable = Complain(refused.what());
  }
  if (explained != nullptr) *explained = complained;
  return usable;
}
