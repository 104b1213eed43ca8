#pragma once
// The registry of message encoder kinds, by name ("MIME" and "QP" are always there).
#include <memory>
#include <string>
#include <string_view>

#include "coders/VqMessageCoder.h"
#include "platform/VqException.h"

// Describes one kind of message encoder and makes instances of it.
class TVqMessageEncoderInfo {
 public:
  virtual ~TVqMessageEncoderInfo() = default;
  virtual std::unique_ptr<TVqMessageEncoder> Create() const = 0;
};

class TVqMessageEncoderInfoMIME final : public TVqMessageEncoderInfo {
 public:
  std::unique_ptr<TVqMessageEncoder> Create() const override;
};

class TVqMessageEncoderInfoQuotedPrintable final : public TVqMessageEncoderInfo {
 public:
  std::unique_ptr<TVqMessageEncoder> Create() const override;
};

class TVqMessageEncoderList {
 public:
  // Appends the pair; a name registered twice keeps its first entry for Find.
  static void Register(std::string name, std::unique_ptr<TVqMessageEncoderInfo> info);
  // Names match without regard to case; an unknown name raises EVqException
  // "Message encoder not found: " + name.
  static const TVqMessageEncoderInfo& Find(std::string_view name);
};
