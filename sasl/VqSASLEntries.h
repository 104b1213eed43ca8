#pragma once
// The SMTP client's ordered list of SASL mechanisms and the AUTH exchange over it.
// Entries refer to mechanisms without owning them; a mechanism that is destroyed takes
// its entries with it.
#include <memory>
#include <string>
#include <vector>

#include "sasl/VqSASL.h"

class TVqSASL;
class TVqSASLEntries;
class TVqTCPConnection;

class TVqSASLListEntry {
 public:
  TVqSASLListEntry(const TVqSASLListEntry&) = delete;
  TVqSASLListEntry& operator=(const TVqSASLListEntry&) = delete;

  TVqSASL* SASL() const { return sasl_; }
  void SetSASL(TVqSASL* sasl);
  // The mechanism's name, empty without one.
  std::string DisplayName() const;

 private:
  friend class TVqSASLEntries;
  explicit TVqSASLListEntry(TVqSASLEntries& owner) : owner_(owner) {}

  TVqSASLEntries& owner_;
  TVqSASL* sasl_ = nullptr;
};

class TVqSASLEntries : public TVqSASLHolder {
 public:
  TVqSASLEntries() = default;
  ~TVqSASLEntries();
  TVqSASLEntries(const TVqSASLEntries&) = delete;
  TVqSASLEntries& operator=(const TVqSASLEntries&) = delete;

  // Appends an entry; the entry added last is tried first.
  TVqSASLListEntry& Add(TVqSASL* sasl = nullptr);
  int Count() const { return static_cast<int>(entries_.size()); }
  TVqSASLListEntry& Items(int index) { return *entries_.at(index); }
  void Delete(int index);
  void Clear();

  // The mechanism names that capability lines starting with keyword announce ("AUTH PLAIN",
  // "AUTH=PLAIN"), upper case, without duplicates, in the order announced.
  static std::vector<std::string> AdvertisedMechanisms(const std::vector<std::string>& capabilities,
                                                       const std::string& keyword);

  // Logs in with the first candidate that succeeds: the announced mechanisms that can
  // start, from the last entry to the first; when a token mechanism can start, only the
  // token mechanisms. A refused mechanism that can renew its credential is tried once more
  // (once per login, that is per connection). Returns only on success; otherwise raises EVqSASLMechNeeded,
  // EVqSASLNotSupported (EVqSASLNoTokenMechanism), EVqSASLNotReady or the first failed reply
  // (EVqSMTPReplyError, led by the mechanism's explanation when it has one). A mechanism's
  // or the connection's own error passes through at once.
  void SASLLogin(const std::string& command, const std::string& host, const std::string& service,
                 const std::vector<std::string>& successCodes, const std::vector<std::string>& continueCodes,
                 TVqTCPConnection& client, const std::vector<std::string>& capabilities,
                 const std::string& capabilityKeyword, bool canInitialResponse = true);

 private:
  friend class TVqSASL;
  friend class TVqSASLListEntry;
  // Called by a mechanism's destructor: deletes every entry that refers to it.
  void MechanismDestroyed(TVqSASL* sasl) override;
  // Keeps the mechanism's back-references in step with the entries.
  void Link(TVqSASL* sasl);
  void UnlinkIfUnused(TVqSASL* sasl);
  bool Holds(const TVqSASL* sasl) const;

  std::vector<std::unique_ptr<TVqSASLListEntry>> entries_;
};
