#pragma once
// The request being sent and the flags of one run. Both live in the run context
// (send/RunContext.h): the windows show and edit the request; the parameter reader,
// composition and the send run read and write it.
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
  // The list file whose addresses are the To text of a per-recipient batch run, read as the
  // run sends rather than held in mailTo (then empty); empty when mailTo holds the To text.
  std::string mailToFile;
  std::string mailCC;
  std::string mailBCC;
  std::string subject;
  std::vector<std::string> bodyLines;
  std::string contentType = "text/plain";
  std::vector<std::string> attachments;  // kept sorted, letter case ignored, duplicates kept
  int accountIndex = -1;                 // index into the run's accounts, -1 for none
  bool oneMailPerRecipient = false;
  bool log = false;  // the log choice; mirrored into the run flags' logEnabled
};

// The items of the content type choice, in their order.
constexpr const char* kContentTypeChoices[] = {"text/plain", "text/html"};

// Adds a path to the request's attachments at its sorted place (letter case ignored; a path
// already there is added once more, after the equal ones).
void AddAttachment(TMailRequest& request, const std::string& path);
