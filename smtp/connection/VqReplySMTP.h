#pragma once
// SMTP replies with the enhanced status code (RFC 2034/3463) that servers put in
// front of the text, for example "550 5.1.1 no such user".
#include <cstdint>
#include <string>
#include <string_view>

#include "smtp/connection/VqReply.h"

VQ_DECLARE_EXCEPTION(EVqSMTPReplyInvalidReplyString, EVqException);  // "Invalid Reply String."
VQ_DECLARE_EXCEPTION(EVqSMTPReplyInvalidClass, EVqException);        // "Invalid Reply Class."

class TVqSMTPEnhancedCode {
 public:
  // Blank, or a first word "c.s.d" whose c begins with 2, 4 or 5 and s, d are integers.
  static bool IsValidReplyString(std::string_view text);

  uint32_t StatusClass() const { return statusClass_; }
  // Only 2, 4 and 5 are classes.
  void SetStatusClass(uint32_t value);
  uint32_t Subject = 0;
  uint32_t Details = 0;
  bool Available() const { return available_; }
  // Becoming available starts again from 2.0.0.
  void SetAvailable(bool value);
  // "c.sss.ddd" (digits cut to 1, 3, 3), empty when not available.
  std::string ReplyAsStr() const;
  void SetReplyAsStr(std::string_view text);

 private:
  uint32_t statusClass_ = 2;
  bool available_ = false;
};

class EVqSMTPReplyError : public EVqReplyRFCError {
 public:
  EVqSMTPReplyError(const std::string& message, int replyCode, const TVqSMTPEnhancedCode& enhancedCode)
      : EVqReplyRFCError(message, replyCode), enhancedCode_(enhancedCode) {}
  const TVqSMTPEnhancedCode& EnhancedCode() const { return enhancedCode_; }

 private:
  TVqSMTPEnhancedCode enhancedCode_;
};

class TVqReplySMTP : public TVqReplyRFC {
 public:
  TVqSMTPEnhancedCode EnhancedCode;

  // The enhanced code keeps its state unless a line carries a (possibly blank) one.
  void SetFromLines(const std::vector<std::string>& lines) override;
  [[noreturn]] void RaiseAsError() const override;
};
