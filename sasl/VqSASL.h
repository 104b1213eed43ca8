#pragma once
// The interface every SASL mechanism offers to the mechanism list. Challenges and responses
// are raw bytes; the list does the base64 on the wire.
#include <optional>
#include <string>
#include <vector>

class TVqSASL;
class TVqSASLEntries;

// What holds a mechanism and must hear when it goes away (the mechanism list); an interface
// here, so the mechanism does not depend on the list that depends on it.
class TVqSASLHolder {
 public:
  virtual void MechanismDestroyed(TVqSASL* sasl) = 0;

 protected:
  ~TVqSASLHolder() = default;
};

class TVqSASL {
 public:
  TVqSASL() = default;
  // Removes every list entry that still refers to this mechanism.
  virtual ~TVqSASL();
  TVqSASL(const TVqSASL&) = delete;
  TVqSASL& operator=(const TVqSASL&) = delete;

  // A response to send with the AUTH command itself, if the mechanism has one.
  virtual std::optional<std::string> InitialResponse(const std::string& host, const std::string& service);
  // The answer to the first challenge when no initial response was sent.
  virtual std::string FirstResponse(const std::string& challenge, const std::string& host,
                                    const std::string& service) = 0;
  virtual std::string NextResponse(const std::string& challenge, const std::string& host, const std::string& service);
  // Called once after an exchange in which this mechanism sent a response.
  virtual void EndExchange() {}
  // Whether the mechanism has what it needs (credentials, settings) to start.
  virtual bool CanStart() const { return true; }
  // Whether names (upper case, as the server announced them) hold this mechanism's name.
  virtual bool IsAdvertised(const std::vector<std::string>& names) const;
  // Whether the mechanism logs in with a token instead of a password. An account that logs
  // in with a token never falls back to its password.
  virtual bool IsTokenLogin() const { return false; }
  // After the server refused this mechanism with a final reply of replyCode: whether trying
  // it once more on the same connection could succeed (a renewed credential). The list asks
  // once per login.
  virtual bool PrepareRetryAfterRefusal(const std::string& /*replyCode*/) { return false; }
  // Our own explanation of the server's last refusal, empty when the reply says it all.
  virtual std::string RefusalExplanation() const { return {}; }
  // The registered name, such as "PLAIN".
  virtual std::string MechanismName() const { return {}; }

 private:
  friend class TVqSASLEntries;
  std::vector<TVqSASLHolder*> lists_;  // lists holding an entry for this mechanism
};
