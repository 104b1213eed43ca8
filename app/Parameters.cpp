#include "app/Parameters.h"

#include <algorithm>

#include "app/DeliveryParameters.h"
#include "app/ParameterLine.h"
#include "message/VqEMailAddress.h"
#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "platform/Utf8.h"
#include "run/ListFile.h"
#include "run/Utilities.h"
#include "send/Composition.h"

namespace {

constexpr int32_t kCompleteCount = 4;

std::string WithoutQuotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

struct TRecipientKey {
  TParameterKey key;
  const char* kind;
  const char* label;
};
constexpr TRecipientKey kRecipientKeys[] = {
    {TParameterKey::To, "T", "MAILTO:"}, {TParameterKey::CC, "C", "CC:"}, {TParameterKey::BCC, "B", "BCC:"}};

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

// Walks the recipient file's entries (its non-empty trimmed lines) in order, each checked as
// the mail will read it, and hands each usable one to keep. Returns the German text naming
// the first unusable line and its number (nothing after it is kept), empty when all are usable.
template <class Keep>
std::string CheckRecipientFile(const std::string& path, Keep&& keep) {
  TListFile file(path, ListFileIsUtf8(path));
  TVqEMailAddressList parsed;
  std::string address;
  while (file.NextEntry(address)) {
    const std::string reason = RecipientLineProblem(parsed, address);
    if (!reason.empty()) {
      return "Zeile " + std::to_string(file.LineNumber()) + " ergibt keine verwendbare Adresse, weil " + reason + ": " +
             Shortened(address) + "\rBitte die Zeile in der Datei berichtigen.";
    }
    keep(std::move(address));
  }
  return {};
}

std::string UnreadableRecipientFile(const char* label, const std::string& path, const std::string& problem) {
  return std::string("Die angegebene Datei mit den Adressaten (") + label + ") \"" + path +
         "\" konnte nicht ausgewertet werden." + (problem.empty() ? "" : "\r\r" + problem);
}

// A To list for a per-recipient run is only checked here, line by line, and read again as
// the run sends, so that the run's memory does not grow with the list. False, with the
// problem, when a line is unusable or the list empty; nothing changes then.
bool CheckToListFile(TMailRequest& request, const std::string& path, std::string& problem) {
  if (!FileExists(path)) return false;
  bool any = false;
  problem = CheckRecipientFile(path, [&any](std::string&&) { any = true; });
  if (!problem.empty() || !any) return false;
  request.mailTo.clear();
  request.mailToFile = path;
  return true;
}

// Reads one parameter list into the run; counts the required items and remembers whether a
// message named a fault.
class TParameterReader {
 public:
  explicit TParameterReader(TRunContext& run) : run_(run), request_(run.request) {}

  bool Read(const std::vector<std::string>& parameters);
  bool Complained() const { return complained_; }
  bool Complain(const std::string& text) {
    complained_ = true;
    if (!run_.flags.silent) ShowMessageBox(text, "Velquint");
    return false;
  }

 private:
  bool ApplyLine(const TParameterLine& line);
  bool ApplyRecipients(const TParameterLine& line);

  TRunContext& run_;
  TMailRequest& request_;
  int32_t requiredCount_ = 0;
  bool complained_ = false;
};

bool TParameterReader::ApplyRecipients(const TParameterLine& line) {
  for (const TRecipientKey& recipient : kRecipientKeys) {
    if (!line.Holds(recipient.key)) continue;
    const std::string value = line.Value(recipient.key);
    std::string problem;
    const bool read = recipient.key == TParameterKey::To ? CheckToListFile(request_, value, problem)
                                                         : ReadRecipientFile(request_, value, recipient.kind, &problem);
    if (!read) {
      return Complain(UnreadableRecipientFile(recipient.label, value, problem));
    }
    ++requiredCount_;
  }
  return true;
}

// One line of the parameter list; false after a failure was shown. An older key counts
// wherever it stands, so one line may hold several; their effects follow in this order.
bool TParameterReader::ApplyLine(const TParameterLine& line) {
  using enum TParameterKey;
  const std::string problem = ApplyDeliveryParameter(line, run_.delivery);
  if (!problem.empty()) return Complain(problem);

  if (line.Holds(Account)) {
    const std::string name = line.Value(Account);
    const int index = AccountIndexOf(run_.store.accounts, name);
    if (index < 0) return Complain("Der angegebene Accountname \"" + name + "\" wurde nicht gefunden.");
    request_.accountIndex = index;
    ++requiredCount_;
  }
  if (line.Holds(Subject)) {
    request_.subject = WithoutQuotes(line.Value(Subject));
    ++requiredCount_;
  }
  if (line.Holds(Message)) {
    const std::string path = line.Value(Message);
    if (!FileExists(path)) {
      return Complain("Die angegebene Datei mit dem Emailinhalt \"" + path + "\" wurde nicht gefunden.");
    }
    ++requiredCount_;
    request_.bodyLines = ReadTextFileLines(path);
  }
  if (!ApplyRecipients(line)) return false;
  if (line.Holds(Attachments) && !ReadAttachmentFile(request_, line.Value(Attachments))) {
    return Complain("Die angegebene Datei mit den Dateianhängen \"" + line.Value(Attachments) +
                    "\" konnte nicht ausgewertet werden.");
  }
  if (line.Holds(ContentType)) {
    for (const char* choice : kContentTypeChoices) {
      if (SameTextAscii(choice, line.Value(ContentType))) {
        request_.contentType = choice;
        break;
      }
    }
  }
  if (line.Holds(OneMailPerRecipient)) request_.oneMailPerRecipient = true;
  return true;
}

bool TParameterReader::Read(const std::vector<std::string>& parameters) {
  // A parameter file replaces the command line as the list; the last /P: wins.
  std::vector<std::string> fileLines;
  const std::vector<std::string>* list = &parameters;
  for (const std::string& parameter : parameters) {
    const TParameterLine line(parameter);
    if (!line.Holds(TParameterKey::ParameterFile)) continue;
    const std::string path = line.Value(TParameterKey::ParameterFile);
    if (!FileExists(path)) return Complain("Die angegebene Parameter-Datei \"" + path + "\" wurde nicht gefunden.");
    fileLines = ReadTextFileLines(path);
    list = &fileLines;
  }

  for (const std::string& item : *list) {
    if (!ApplyLine(TParameterLine(item))) return false;
  }

  TRunFlags& flags = run_.flags;
  const bool complete = requiredCount_ >= kCompleteCount;
  if (flags.logEnabled) flags.batchMode = complete;
  // Only a per-recipient batch run reads its To list as it goes; the window and a single
  // mail show and send the list's text.
  const std::string toFile = request_.mailToFile;
  if (!toFile.empty() && !(flags.batchMode && request_.oneMailPerRecipient)) {
    std::string problem;
    if (!ReadRecipientFile(request_, toFile, "T", &problem)) {
      return Complain(UnreadableRecipientFile("MAILTO:", toFile, problem));
    }
  }
  // Four counted items need not include an account; such a request must never be sent.
  if (complete && flags.batchMode && request_.accountIndex < 0) return false;
  return flags.logEnabled || complete;
}

}  // namespace

bool ReadRecipientFile(TMailRequest& request, const std::string& path, const std::string& kind, std::string* problem) {
  if (!FileExists(path)) return false;
  const std::string upperKind = UpperCaseAscii(kind);
  std::string* field = upperKind == "T"   ? &request.mailTo
                       : upperKind == "C" ? &request.mailCC
                       : upperKind == "B" ? &request.mailBCC
                                          : nullptr;
  if (field == nullptr) return false;
  std::string joined;
  const std::string failure = CheckRecipientFile(path, [&joined](std::string&& address) {
    if (!joined.empty()) joined += ';';
    joined += address;
  });
  if (!failure.empty()) {
    if (problem != nullptr) *problem = failure;
    return false;
  }
  if (joined.empty()) return false;
  *field = std::move(joined);
  if (field == &request.mailTo) request.mailToFile.clear();
  return true;
}

bool ReadAttachmentFile(TMailRequest& request, const std::string& path) {
  if (!FileExists(path)) return false;
  for (const std::string& line : ReadTextFileLines(path)) {
    if (!FileExists(line)) continue;
    CheckAttachmentSource(line);
    AddAttachment(request, line);
  }
  return true;
}

bool ReadParameters(TRunContext& run, const std::vector<std::string>& parameters, bool* explained) {
  run.flags.silent = false;
  for (const std::string& parameter : parameters) {
    if (TParameterLine(parameter).Holds(TParameterKey::Silent)) run.flags.silent = true;
  }

  TParameterReader reader(run);
  bool usable = false;
  try {
    usable = reader.Read(parameters);
  } catch (const EInputFileRefused& refused) {
    usable = reader.Complain(refused.what());
  }
  if (explained != nullptr) *explained = reader.Complained();
  return usable;
}
