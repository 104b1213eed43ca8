/*
 * Keeps one process-wide list of names and factories. Register and Find both reach it through
 * Entries, whose first call puts in the two built-in kinds, so these come before a pair registered
 * later. Find hands out a factory, whose Create makes a new encoder that the caller owns.
 */
#include "coders/VqMessageEncoderList.h"

#include <utility>
#include <vector>

#include "platform/AsciiText.h"

namespace {

using TEntries = std::vector<std::pair<std::string, std::unique_ptr<TVqMessageEncoderInfo>>>;

// Built on first use, so the built-in kinds are there whatever the order of static start-up.
TEntries& Entries() {
  static TEntries entries = [] {
    TEntries initial;
    initial.emplace_back("MIME", std::make_unique<TVqMessageEncoderInfoMIME>());
    initial.emplace_back("QP", std::make_unique<TVqMessageEncoderInfoQuotedPrintable>());
    return initial;
  }();
  return entries;
}

}  // namespace

std::unique_ptr<TVqMessageEncoder> TVqMessageEncoderInfoMIME::Create() const {
  return std::make_unique<TVqMessageEncoderMIME>();
}

std::unique_ptr<TVqMessageEncoder> TVqMessageEncoderInfoQuotedPrintable::Create() const {
  return std::make_unique<TVqMessageEncoderQuotedPrintable>();
}

void TVqMessageEncoderList::Register(std::string name, std::unique_ptr<TVqMessageEncoderInfo> info) {
  Entries().emplace_back(std::move(name), std::move(info));
}

const TVqMessageEncoderInfo& TVqMessageEncoderList::Find(std::string_view name) {
  for (const auto& [registered, info] : Entries()) {
    // The reference stays valid when a later Register makes the vector grow: the moved pair takes
    // its pointer along, while the factory itself stays where it is on the heap.
    if (SameTextAscii(registered, name)) return *info;
  }
  throw EVqException("Message encoder not found: " + std::string(name));
}
