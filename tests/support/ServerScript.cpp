/*
 * Builds the data that a session later plays: an ordered list of steps, plus the settings and
 * overrides used while answering commands. The step methods go through Add and return the script
 * itself, so the order of a chain is the order of execution. On files a complete nested script
 * under a verb and a use number, and Override finds it again during the session. Nothing here
 * touches a connection.
 */
#include "tests/support/ServerScript.h"

#include <algorithm>
#include <cctype>

namespace {

// On and Override both pass verbs through this, so "rcpt" and "RCPT" share one key. Taking the
// character as unsigned keeps bytes above 127 within the range toupper accepts.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

ServerScript ServerScript::Happy() {
  ServerScript script;
  script.Send("220 localhost ESMTP Velquint test peer").Respond();
  return script;
}

// Fields a kind does not use keep their defaults. The returned reference is to this object, so a
// chain begun on a temporary has to be copied before the full expression ends.
ServerScript& ServerScript::Add(Kind kind, std::string text, std::size_t size, std::chrono::milliseconds duration,
                                TestCertificate certificate) {
  steps_.push_back({kind, std::move(text), size, duration, std::move(certificate)});
  return *this;
}

ServerScript& ServerScript::Send(std::string text) { return Add(Kind::Send, std::move(text)); }
ServerScript& ServerScript::SendRaw(std::string bytes) { return Add(Kind::SendRaw, std::move(bytes)); }
ServerScript& ServerScript::Expect(std::string line) { return Add(Kind::Expect, std::move(line)); }
ServerScript& ServerScript::ExpectPrefix(std::string prefix) { return Add(Kind::ExpectPrefix, std::move(prefix)); }
ServerScript& ServerScript::ReceiveData() { return Add(Kind::ReceiveData); }
ServerScript& ServerScript::ReadSome(std::size_t bytes) { return Add(Kind::ReadSome, {}, bytes); }
ServerScript& ServerScript::Close() { return Add(Kind::Close); }
ServerScript& ServerScript::Hangup() { return Add(Kind::Hangup); }
ServerScript& ServerScript::Reset() { return Add(Kind::Reset); }
ServerScript& ServerScript::SendGarbage() { return Add(Kind::SendGarbage); }
ServerScript& ServerScript::Respond() { return Add(Kind::Respond); }
ServerScript& ServerScript::AnswerEveryLine(std::string reply) { return Add(Kind::AnswerEveryLine, std::move(reply)); }

ServerScript& ServerScript::Drip(std::string unit, std::chrono::milliseconds pause) {
  return Add(Kind::Drip, std::move(unit), 0, pause);
}

ServerScript& ServerScript::StartTls(TestCertificate certificate) {
  return Add(Kind::StartTls, {}, 0, {}, std::move(certificate));
}

ServerScript& ServerScript::Stall(std::chrono::milliseconds duration) { return Add(Kind::Stall, {}, 0, duration); }

ServerScript& ServerScript::SendLongLine(std::size_t bytes, std::string prefix) {
  return Add(Kind::SendLongLine, std::move(prefix), bytes);
}

// The three closing faults end the session, so steps added after them do not run. Garbage and
// HugeLine keep the connection open and silent afterwards, which leaves the next move to the
// client.
ServerScript& ServerScript::Inject(ServerFault fault, std::chrono::milliseconds stall) {
  switch (fault) {
    case ServerFault::Close: return Close();
    case ServerFault::Hangup: return Hangup();
    case ServerFault::Reset: return Reset();
    case ServerFault::Stall: return Stall(stall);
    case ServerFault::Garbage: return SendGarbage().Stall(stall);
    // The "250 " prefix makes the line begin like a normal final reply; only its length is
    // unusual.
    case ServerFault::HugeLine: return SendLongLine(1 << 20, "250 ").Stall(stall);
  }
  return *this;
}

ServerScript& ServerScript::On(std::string verb, ServerScript steps) {
  // Use numbers start at 1, which leaves 0 free as the key for every use.
  return On(std::move(verb), 0, std::move(steps));
}

ServerScript& ServerScript::On(std::string verb, int occurrence, ServerScript steps) {
  // A second call with the same verb and number replaces the earlier steps.
  overrides_.insert_or_assign({Upper(std::move(verb)), occurrence}, std::move(steps));
  return *this;
}

const ServerScript* ServerScript::Override(const std::string& verb, int occurrence) const {
  const std::string key = Upper(verb);
  // The exact use goes first, then the general entry. With RCPT set for 2 and for 0, the second
  // RCPT gets the former and the others the latter. The returned pointer leads into overrides_, so
  // the script must outlive its use.
  for (int which : {occurrence, 0}) {
    const auto it = overrides_.find({key, which});
    if (it != overrides_.end()) return &it->second;
  }
  return nullptr;
}

ServerScript& ServerScript::ExtensionsBeforeTls(std::vector<std::string> extensions) {
  // Replaces the whole default list. It changes only what EHLO announces: the session still
  // answers STARTTLS or AUTH when they are not listed.
  extensionsBeforeTls_ = std::move(extensions);
  return *this;
}

ServerScript& ServerScript::ExtensionsAfterTls(std::vector<std::string> extensions) {
  extensionsAfterTls_ = std::move(extensions);
  return *this;
}

ServerScript& ServerScript::TlsCertificate(TestCertificate certificate) {
  // Used for the STARTTLS command within Respond(); a StartTls step carries its own certificate.
  tlsCertificate_ = std::move(certificate);
  return *this;
}

ServerScript& ServerScript::DiscardData(bool discard) {
  // Has no effect on an explicit ReceiveData step, which keeps its body.
  discardData_ = discard;
  return *this;
}
