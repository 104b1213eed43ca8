/*
 * Supplies the defaults of a mechanism: no initial response, an empty answer to later challenges,
 * and a name comparison that ignores ASCII case. Its destructor has each list that still refers to
 * the mechanism drop those entries.
 */
#include "sasl/VqSASL.h"

#include <algorithm>

#include "platform/AsciiText.h"

// The derived part is already gone here, so the lists may only compare the pointer and edit
// lists_, which still exists.
TVqSASL::~TVqSASL() {
  // MechanismDestroyed unlinks the list from lists_, so walk a copy.
  for (TVqSASLHolder* list : std::vector<TVqSASLHolder*>(lists_)) list->MechanismDestroyed(this);
}

std::optional<std::string> TVqSASL::InitialResponse(const std::string&, const std::string&) { return std::nullopt; }

std::string TVqSASL::NextResponse(const std::string&, const std::string&, const std::string&) { return {}; }

bool TVqSASL::IsAdvertised(const std::vector<std::string>& names) const {
  std::string name = MechanismName();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& advertised) { return SameTextAscii(advertised, name); });
}
