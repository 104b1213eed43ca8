#pragma once
// Process-wide state of one run: the request being sent, the run flags and the run values.
// The windows show and edit the request; the parameter reader, composition and the send run
// read and write it.
#include <cstdint>
#include <string>
#include <vector>

struct TRunFlags {
  bool batchMode = false;
  bool silent = false;
  bool logEnabled = false;
  bool sentOk = false;
  bool transferFinished = false;
};

struct TMailRequest {
  std::string mailTo;
  std::string mailCC;
  std::string mailBCC;
  std::string subject;
  std::vector<std::string> bodyLines;
  std::string contentType = "text/plain";
  std::vector<std::string> attachments;  // kept sorted, letter case ignored, duplicates kept
  int accountIndex = -1;                 // index into AccountTable, -1 for none
  bool oneMailPerRecipient = false;
  bool log = false;  // the log choice; mirrored into RunFlags.logEnabled
};

// The items of the content type choice, in their order.
constexpr const char* kContentTypeChoices[] = {"text/plain", "text/html"};

extern TRunFlags RunFlags;
extern TMailRequest MailRequest;
extern std::string versionText;  // "Version " + the four-part file version
extern int32_t readTimeout;      // milliseconds, for connecting and every read
extern int64_t mailSize;         // bytes of the composed message, 0 when unknown

// Adds a path to MailRequest.attachments at its sorted place (letter case ignored; a path
// already there is added once more, after the equal ones).
void AddAttachment(const std::string& path);
