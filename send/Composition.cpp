/*
 * Fills one message from the run's request and the chosen account, logging the addresses and
 * attachments on the way. MakeTextBodies prepares the text once, and ComposeContent takes the
 * result for each mail, so HTML is not rendered again per recipient. The message must be emptied
 * before it is composed, because parts are added to those it already holds. The size ends up in
 * run.mailSize, which ClearMessage sets back to 0.
 */
#include "send/Composition.h"

#include <cstdio>

#include "platform/AsciiText.h"
#include "platform/FileUtils.h"
#include "platform/LocalTime.h"
#include "platform/TempFile.h"
#include "platform/TextFile.h"
#include "run/LogFile.h"
#include "send/HtmlToText.h"
#include "send/SendLog.h"

namespace {

constexpr const char* kMakerAddress = "https://velquint.org";
constexpr const char* kMessageIdTail = "A9I8H6L1ABHW678H832@local";

// The last line gets its line end too: "a" and "b" become "a\r\nb\r\n", and no lines give an empty
// text.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// ASCII case does not matter, so "Text/HTML" counts. MakeTextBodies and AddTextParts both ask
// here, which keeps them agreed on when there is a text part.
bool GetsTextParts(const std::string& contentType) {
  const std::string choice = LowerCaseAscii(contentType);
  return choice == "text/plain" || choice == "text/html";
}

void AddTextParts(TVqMessage& message, const TTextBodies& bodies, const std::string& contentType) {
  if (!GetsTextParts(contentType)) return;
  // Part 0 opens an empty alternative level; its body is prepared but never written.
  TVqText& alternative = message.Parts.Add<TVqText>(bodies.alternative);
  alternative.SetContentType("multipart/alternative");
  alternative.SetContentTransfer("quoted-printable");
  alternative.SetContentDisposition("inline");
  TVqText& text = message.Parts.Add<TVqText>(bodies.text);
  text.SetContentType(LowerCaseAscii(contentType));
  text.SetContentTransfer("quoted-printable");
  text.SetContentDisposition("inline");
}

// The message's size. Failures only leave the size smaller or 0; the same failure shows
// again when the message is sent. Only the log ever points at the temporary file, so
// without logging the size is computed: attachments are neither read nor encoded for it.
// With logging the copy goes as soon as it is measured: kept, every mail of every run
// would stay on disk in full.
int64_t MeasureMessage(TVqMessage& message, bool logEnabled) {
  if (!logEnabled) return message.FileSize();
  std::string path = MakeTempFileName();
  if (!path.empty()) {
    try {
      message.WriteToFile(path, false);
    } catch (const std::exception&) {
    }
  }
  // An exception from WriteToFile is swallowed above, so a missing file is the sign that nothing
  // was written. A partly written file is still measured and gives the smaller size.
  if (path.empty() || !FileExists(path)) {
    LogLine("   Mailsize:0");
    return 0;
  }
  const int64_t size = FileSizeOf(path);
  RemoveTempFile(path);
  LogLine("   EmailMessage als temp. Datei gespeichert in:\"" + path + "\"");
  LogLine("   Mailsize:" + std::to_string(size));
  return size;
}

}  // namespace

TTextBodies MakeTextBodies(const TMailRequest& request) {
  TTextBodies bodies;
  if (!GetsTextParts(request.contentType)) return bodies;
  // The lines are joined first because a comment or tag may run over several of them, and
  // HtmlToText has to see it whole.
  const std::string body = JoinLines(request.bodyLines);
  bodies.text = SplitLines(body);
  bodies.alternative = LowerCaseAscii(request.contentType) == "text/html" ? SplitLines(HtmlToText(body)) : bodies.text;
  return bodies;
}

std::string MakeMessageId(const std::tm& t) {
  char digits[32];
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 at 14:07:09 gives
  // 20240305140709.
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return std::string("<vlq") + digits + kMessageIdTail + ">";
}

std::string MailerHeaderLine(const std::string& versionText) {
  return "X-Mailer: Velquint " + versionText + " - " + kMakerAddress;
}

// The size goes with the content, so a mail that fails before it is measured does not show the
// size of the previous one.
void ClearMessage(TRunContext& run, TVqMessage& message) {
  message.Reset();
  run.mailSize = 0;
}

void AddMailerLine(const TRunContext& run, TVqMessage& message) {
  message.AddHeaderLine(MailerHeaderLine(run.versionText));
}

void ComposeContent(TRunContext& run, TVqMessage& message, const TMailAccount& account, const TTextBodies& bodies,
                    const std::string* singleAddress) {
  const TMailRequest& request = run.request;
  // One reading of the clock serves both the id and the Date header, so the two cannot differ.
  std::time_t now = std::time(nullptr);
  message.SetMessageId(MakeMessageId(LocalTimeAt(now).value_or(TLocalTime{}).fields));
  message.Date = now;

  message.From().Name = account.SenderRealname;
  message.From().Address = account.SenderEmail;

  // A single address is taken as it stands; only the request's To text is normalized.
  message.Recipients.SetAddressesText(singleAddress ? *singleAddress : NormalizeAddresses(request.mailTo));
  std::string id = message.MessageId();
  // Cuts off the first and last character, the angle brackets, since the log line adds its own.
  LogLine("   Messages-ID: <" + id.substr(1, id.size() - 2) + ">");
  LogLine("   From:" + account.SenderEmail);
  LogLine("   Mailto:" + message.Recipients.AddressesText());

  message.CCList.SetAddressesText(NormalizeAddresses(request.mailCC));
  message.BccList.SetAddressesText(NormalizeAddresses(request.mailBCC));
  message.Subject = request.subject;
  message.ReplyTo.SetAddressesText(account.SenderEmail);
  LogLine("   CC:" + message.CCList.AddressesText());
  LogLine("   BCC:" + message.BccList.AddressesText());

  message.SetContentType("multipart/alternative");
  AddTextParts(message, bodies, request.contentType);

  if (!request.attachments.empty()) {
    for (const std::string& path : request.attachments) {
      LogLine("   Attachement:" + path);
      message.Parts.Add<TVqAttachmentFile>(path);
      message.ContentDisposition = "inline";
    }
    // Attachments replace the multipart/alternative set above: they are further content, not other
    // renderings of the same text.
    message.SetContentType("multipart/mixed");
  }

  // Measured last, so that the text parts and attachments are counted.
  run.mailSize = MeasureMessage(message, run.flags.logEnabled);
}
