#include "sasl/VqSASLEntries.h"

#include <algorithm>
#include <cctype>

#include "sasl/VqSASL.h"
#include "sasl/VqSASLText.h"

void TVqSASLListEntry::SetSASL(TVqSASL* sasl) {
  if (sasl == sasl_) return;
  TVqSASL* previous = sasl_;
  sasl_ = sasl;
  if (sasl_) owner_.Link(sasl_);
  if (previous) owner_.UnlinkIfUnused(previous);
}

std::string TVqSASLListEntry::DisplayName() const { return sasl_ ? sasl_->MechanismName() : std::string(); }

TVqSASLEntries::~TVqSASLEntries() { Clear(); }

TVqSASLListEntry& TVqSASLEntries::Add(TVqSASL* sasl) {
  entries_.push_back(std::unique_ptr<TVqSASLListEntry>(new TVqSASLListEntry(*this)));
  entries_.back()->SetSASL(sasl);
  return *entries_.back();
}

void TVqSASLEntries::Delete(int index) {
  TVqSASL* sasl = entries_.at(index)->sasl_;
  entries_.erase(entries_.begin() + index);
  if (sasl) UnlinkIfUnused(sasl);
}

void TVqSASLEntries::Clear() {
  while (!entries_.empty()) Delete(Count() - 1);
}

void TVqSASLEntries::MechanismDestroyed(TVqSASL* sasl) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (entries_[i]->sasl_ == sasl) Delete(i);
  }
}

bool TVqSASLEntries::Holds(const TVqSASL* sasl) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry->sasl_ == sasl; });
}

void TVqSASLEntries::Link(TVqSASL* sasl) {
  if (std::find(sasl->lists_.begin(), sasl->lists_.end(), this) == sasl->lists_.end()) sasl->lists_.push_back(this);
}

void TVqSASLEntries::UnlinkIfUnused(TVqSASL* sasl) {
  if (!Holds(sasl)) std::erase(sasl->lists_, this);
}

std::vector<std::string> TVqSASLEntries::AdvertisedMechanisms(const std::vector<std::string>& capabilities,
                                                              const std::string& keyword) {
  std::vector<std::string> names;
  for (const std::string& line : capabilities) {
    if (line.size() <= keyword.size() || !VqStartsWithTextAscii(line, keyword)) continue;
    if (line[keyword.size()] != ' ' && line[keyword.size()] != '=') continue;

    // The older form "AUTH=LOGIN PLAIN" separates like the newer "AUTH LOGIN PLAIN".
    std::string rest = line.substr(keyword.size());
    for (char& c : rest) c = c == '=' ? ' ' : char(std::toupper((unsigned char)c));
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = std::min(rest.find(' ', start), rest.size());
      std::string word = rest.substr(start, end - start);
      if (!word.empty() && std::find(names.begin(), names.end(), word) == names.end()) names.push_back(word);
      start = end + 1;
    }
  }
  return names;
}
