#pragma once
// A server reply: a numeric code and text lines. TVqReplyRFC adds the rules of
// line-based Internet protocols (three-digit codes, "-" continuation lines).
#include <string>
#include <string_view>
#include <vector>

#include "platform/VqException.h"

class EVqReplyRFCError : public EVqException {
 public:
  EVqReplyRFCError(const std::string& message, int replyCode) : EVqException(message), replyCode_(replyCode) {}
  int ReplyCode() const { return replyCode_; }

 private:
  int replyCode_;
};

class TVqReply {
 public:
  virtual ~TVqReply() = default;

  const std::string& Code() const { return code_; }
  // Refuses an invalid code with "Reply Code is not valid: <code>".
  void SetCode(const std::string& code);
  // The code as a number; 0 when it is not one.
  int CodeNumber() const;
  std::vector<std::string> Text;

  virtual bool IsValidCode(const std::string& code) const = 0;
  // Whether a raw line is the last of a reply.
  virtual bool IsEndMarker(std::string_view line) const = 0;
  virtual void SetFromLines(const std::vector<std::string>& lines) = 0;
  [[noreturn]] virtual void RaiseAsError() const = 0;

  // "<code>" or "<code> <first text line>", for logs.
  std::string Summary() const;
  // The text lines, each followed by CR LF: the message of a reply error.
  std::string TextWithLineBreaks() const;

 protected:
  void Clear() {
    code_.clear();
    Text.clear();
  }

 private:
  std::string code_;
};

class TVqReplyRFC : public TVqReply {
 public:
  // 100 to 999, or blank.
  bool IsValidCode(const std::string& code) const override;
  // Shorter than 4 characters, or a blank as the 4th.
  bool IsEndMarker(std::string_view line) const override;
  void SetFromLines(const std::vector<std::string>& lines) override;
  [[noreturn]] void RaiseAsError() const override;

 protected:
  // The code of a reply's first line: its first 4 characters trimmed, without a trailing "-".
  static std::string CodeOfLine(std::string_view line);
  // A line's text: from its 5th character on.
  static std::string_view TextOfLine(std::string_view line);
};
