/*
 * Keeps an ordered list of entries that point to mechanisms it does not own, and logs in through
 * them. The entries and each mechanism's lists_ mirror each other, so either side can be destroyed
 * first without leaving a dangling pointer. SASLLogin narrows the entries to the announced
 * candidates, then runs them one after another over a shared exchange until one succeeds, and
 * throws if none does.
 */
#include "sasl/VqSASLEntries.h"

#include <algorithm>
#include <optional>

#include "platform/AsciiText.h"
#include "sasl/VqSASL.h"
#include "sasl/VqSASLExceptions.h"
#include "sasl/VqSASLExchange.h"
#include "smtp/connection/VqTCPConnection.h"

void TVqSASLListEntry::SetSASL(TVqSASL* sasl) {
  if (sasl == sasl_) return;
  TVqSASL* previous = sasl_;
  // The new pointer must be stored before the old mechanism is unlinked: UnlinkIfUnused searches
  // the entries, this one included, and would otherwise still find the old mechanism in use.
  sasl_ = sasl;
  if (sasl_) owner_.Link(sasl_);
  if (previous) owner_.UnlinkIfUnused(previous);
}

std::string TVqSASLListEntry::DisplayName() const { return sasl_ ? sasl_->MechanismName() : std::string(); }

TVqSASLEntries::~TVqSASLEntries() { Clear(); }

TVqSASLListEntry& TVqSASLEntries::Add(TVqSASL* sasl) {
  // The entry's constructor is private, so std::make_unique cannot reach it. As each entry has its
  // own allocation, the returned reference stays valid when the vector grows, until that entry is
  // deleted.
  entries_.push_back(std::unique_ptr<TVqSASLListEntry>(new TVqSASLListEntry(*this)));
  entries_.back()->SetSASL(sasl);
  return *entries_.back();
}

void TVqSASLEntries::Delete(int index) {
  // The pointer is read before the entry is erased, and at() throws on a bad index before anything
  // has changed.
  TVqSASL* sasl = entries_.at(index)->sasl_;
  entries_.erase(entries_.begin() + index);
  if (sasl) UnlinkIfUnused(sasl);
}

void TVqSASLEntries::Clear() {
  while (!entries_.empty()) Delete(Count() - 1);
}

void TVqSASLEntries::MechanismDestroyed(TVqSASL* sasl) {
  // Walks backwards, because a deletion moves the later entries down and a forward walk would skip
  // the one that follows.
  for (int i = Count() - 1; i >= 0; --i) {
    if (entries_[i]->sasl_ == sasl) Delete(i);
  }
}

bool TVqSASLEntries::Holds(const TVqSASL* sasl) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry->sasl_ == sasl; });
}

void TVqSASLEntries::Link(TVqSASL* sasl) {
  // One back-reference per list is enough, however many entries share the mechanism.
  if (std::find(sasl->lists_.begin(), sasl->lists_.end(), this) == sasl->lists_.end()) sasl->lists_.push_back(this);
}

void TVqSASLEntries::UnlinkIfUnused(TVqSASL* sasl) {
  // With two entries for one mechanism, deleting the first keeps the back-reference and deleting
  // the second removes it.
  if (!Holds(sasl)) std::erase(sasl->lists_, this);
}

std::vector<std::string> TVqSASLEntries::AdvertisedMechanisms(const std::vector<std::string>& capabilities,
                                                              const std::string& keyword) {
  std::vector<std::string> names;
  for (const std::string& line : capabilities) {
    // Requiring a line longer than the keyword makes the index in the next check valid; a bare
    // "AUTH" announces nothing and is skipped.
    if (line.size() <= keyword.size() || !StartsWithTextAscii(line, keyword)) continue;
    // Keeps out longer words that merely begin with the keyword, such as "AUTHX".
    if (line[keyword.size()] != ' ' && line[keyword.size()] != '=') continue;

    // The older form "AUTH=LOGIN PLAIN" separates like the newer "AUTH LOGIN PLAIN".
    std::string rest = UpperCaseAscii(line.substr(keyword.size()));
    std::replace(rest.begin(), rest.end(), '=', ' ');
    size_t start = 0;
    // "AUTH=LOGIN PLAIN" has become " LOGIN PLAIN" here: the leading blank gives an empty word,
    // which is dropped, then come LOGIN and PLAIN. After the last word end equals the size, so
    // start passes it and the loop stops.
    while (start <= rest.size()) {
      size_t end = std::min(rest.find(' ', start), rest.size());
      std::string word = rest.substr(start, end - start);
      if (!word.empty() && std::find(names.begin(), names.end(), word) == names.end()) names.push_back(word);
      start = end + 1;
    }
  }
  return names;
}

namespace {

std::string NoTokenMechanismText(const std::vector<std::string>& advertised) {
  std::string offered;
  for (const std::string& name : advertised) offered += (offered.empty() ? "" : " ") + name;
  return "Der Server bietet keine Anmeldung per OAuth-Token (XOAUTH2 oder OAUTHBEARER) an, nur: " +
         (offered.empty() ? std::string("keine Anmeldung") : offered) +
         ". Dieser Account meldet sich per OAuth an und versucht kein Passwort: bitte Server und Port "
         "des Accounts prüfen oder die Anmeldung auf Passwort umstellen.";
}

// The reply as the server wrote it: code, enhanced code and text.
std::string ReplyAsSent(const TVqReplySMTP& reply) {
  // Trailing line breaks are cut off the text, and a reply without text is reduced to its codes,
  // with no blank left at the end.
  std::string text = reply.Code();
  if (reply.EnhancedCode.Available()) text += " " + reply.EnhancedCode.ReplyAsStr();
  std::string lines = reply.TextWithLineBreaks();
  while (!lines.empty() && (lines.back() == '\n' || lines.back() == '\r')) lines.pop_back();
  return lines.empty() ? text : text + " " + lines;
}

}  // namespace

void TVqSASLEntries::SASLLogin(const std::string& command, const std::string& host, const std::string& service,
                               const std::vector<std::string>& successCodes,
                               const std::vector<std::string>& continueCodes, TVqTCPConnection& client,
                               const std::vector<std::string>& capabilities, const std::string& capabilityKeyword,
                               bool canInitialResponse) {
  // Entries without a mechanism do not count, so a list of nothing but empty entries fails here as
  // well.
  if (!std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return entry->sasl_; }))
    throw EVqSASLMechNeeded("Need SASL mechanisms to login with it!!");

  // A list with a token mechanism that can start belongs to an account that logs in with a
  // token: its password mechanisms are never tried.
  const bool tokenOnly = std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) {
    // This does not ask whether the server announced the mechanism. If it did not, the candidates
    // stay empty and the login ends with the token error below instead of turning to a password.
    return entry->sasl_ && entry->sasl_->IsTokenLogin() && entry->sasl_->CanStart();
  });

  // The entry added last is tried first; a mechanism in several entries is tried once.
  const std::vector<std::string> advertised = AdvertisedMechanisms(capabilities, capabilityKeyword);
  std::vector<TVqSASL*> candidates;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    TVqSASL* sasl = (*entry)->sasl_;
    if (sasl && (!tokenOnly || sasl->IsTokenLogin()) && sasl->IsAdvertised(advertised) &&
        std::find(candidates.begin(), candidates.end(), sasl) == candidates.end())
      candidates.push_back(sasl);
  }
  if (candidates.empty() && tokenOnly) throw EVqSASLNoTokenMechanism(NoTokenMechanismText(advertised));
  if (candidates.empty()) throw EVqSASLNotSupported("Doesn't support AUTH or the specified SASL handlers!!");

  std::optional<TVqSASLExchange> exchange;
  std::optional<TVqReplySMTP> firstRefusal;
  std::string firstExplanation;
  bool retried = false;  // one second try per login: a renewed credential gets one chance
  for (TVqSASL* sasl : candidates) {
    // A mechanism that cannot start is passed over without a refusal on record, so it does not
    // affect which error is reported.
    if (!sasl->CanStart()) continue;
    // Created only for the first mechanism that can start; the later candidates and the retry
    // share the same exchange.
    if (!exchange) exchange.emplace(client, command, host, service, successCodes, continueCodes, canInitialResponse);
    if (exchange->Try(*sasl)) return;
    if (!retried && sasl->PrepareRetryAfterRefusal(client.LastReply().Code())) {
      retried = true;
      if (exchange->Try(*sasl)) return;
    }
    // The first refusal is the one worth reporting: later ones only say the fallbacks failed too.
    if (!firstRefusal) {
      // The reply is stored now because later attempts get replies of their own. If this mechanism
      // was tried twice, it is the second reply that is kept.
      firstRefusal.emplace(client.LastReply());
      firstExplanation = sasl->RefusalExplanation();
    }
  }
  if (firstRefusal && !firstExplanation.empty()) {
    // Our explanation first, the server's own words apart below it.
    throw EVqSMTPReplyError(firstExplanation + "\r\nAntwort des Servers: " + ReplyAsSent(*firstRefusal),
                            firstRefusal->CodeNumber(), firstRefusal->EnhancedCode);
  }
  if (firstRefusal) firstRefusal->RaiseAsError();
  // With no refusal on record, no candidate was able to start, since an attempt that returns
  // either ends the login or leaves a refusal.
  throw EVqSASLNotReady("The specified SASL handlers are not ready!!");
}
