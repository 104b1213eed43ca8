/*
 * Plays a ServerScript over one ServerConnection and tells a SessionRecorder what the client sent
 * and how the connection ended. Run hands the steps in order to RunStep, and a false result
 * travels up through the callers and ends the session. Respond is the open-ended step: it reads
 * commands, counts them by verb, and takes either the script's override, which goes back through
 * Run, or the built-in reply from Answer. Reading steps share the connection's buffer, so bytes a
 * client sent ahead stay there for the next step. Failed reads and writes go through Ended, which
 * closes the connection.
 */
#include "tests/support/ScriptedSession.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "tests/support/DataEndScanner.h"
#include "tests/support/ScriptedServer.h"

namespace {

using Result = ServerConnection::Result;

constexpr std::string_view kDotLine = ".\r\n";

// EVP_EncodeBlock writes four characters for each started group of three bytes, plus a NUL.
// "Username:" has 9 bytes, so the buffer gets 13 and the result is cut back to the 12 that the
// call returns.
std::string Base64(std::string_view text) {
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  out.resize(length);
  return out;
}

// Returns the index-th word, counted from 0, or an empty string when there are fewer. Runs of
// spaces count as one separator: Word("AUTH  PLAIN", 1) is "PLAIN".
std::string Word(const std::string& line, std::size_t index) {
  std::size_t start = 0;
  for (;;) {
    start = line.find_first_not_of(' ', start);
    if (start == std::string::npos) return {};
    // find gives npos for the last word of the line; min turns that into the line's end, so the
    // next round finds nothing and stops.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (index-- == 0) return line.substr(start, end - start);
    start = end;
  }
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Garbage() {
  std::string bytes(512, '\0');
  // A fixed seed gives the same bytes on every run, so a failing test can be repeated. The
  // unsigned arithmetic wraps by definition.
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 16);
  }
  // Set after the loop so that a NUL, an LF and a CR are present whatever the generator produced.
  bytes[7] = '\0';
  bytes[100] = '\n';
  bytes[200] = '\r';
  return bytes + "\r\n";
}

// The table is indexed by the enum value, so its order must follow ServerScript::Kind; a new kind
// needs its name at the same position.
const char* KindName(ServerScript::Kind kind) {
  static constexpr const char* kNames[] = {
      "Send",   "SendRaw", "Expect", "ExpectPrefix", "ReceiveData",  "ReadSome", "StartTls", "Close",
      "Hangup", "Reset",   "Stall",  "SendGarbage",  "SendLongLine", "Respond",  "Drip",     "AnswerEveryLine"};
  return kNames[static_cast<int>(kind)];
}

}  // namespace

ScriptedSession::ScriptedSession(ServerConnection& connection, SessionRecorder& recorder)
    : connection_(connection), recorder_(recorder) {}

// Also runs override scripts from within Respond. True there means the connection is still open
// and the next command can be read; a script without steps sends nothing and gives true on an open
// connection.
bool ScriptedSession::Run(const ServerScript& script) {
  for (const ServerScript::Step& step : script.Steps())
    if (!RunStep(script, step)) return false;
  return connection_.IsOpen();
}

bool ScriptedSession::Ended(Result result) {
  switch (result) {
    case Result::Closed: recorder_.Line(ScriptedServer::kClientClosed); break;
    case Result::TimedOut: recorder_.Line(ScriptedServer::kTimedOut); break;
    case Result::Failed: recorder_.Line(ScriptedServer::kFailed); break;
    // A server shutdown leaves no marker, since it says nothing about the client.
    case Result::Ok:
    case Result::Stopped: break;
  }
  connection_.Close();
  return false;
}

bool ScriptedSession::Send(std::string_view bytes) {
  const Result result = connection_.Write(bytes);
  return result == Result::Ok || Ended(result);
}

bool ScriptedSession::ReadLine(std::string& line) {
  const Result result = connection_.ReadLine(line);
  if (result != Result::Ok) return Ended(result);
  recorder_.Line(line);
  return true;
}

bool ScriptedSession::RunStep(const ServerScript& script, const ServerScript::Step& step) {
  using Kind = ServerScript::Kind;
  // Reported before the step runs, so a session that hangs can be located. The text is cut to 40
  // characters to keep long payloads out of the report.
  recorder_.Doing(std::string(KindName(step.kind)) + " \"" + step.text.substr(0, 40) + "\"");
  switch (step.kind) {
    case Kind::Send: return Send(step.text + "\r\n");
    case Kind::SendRaw: return Send(step.text);
    case Kind::SendGarbage: return Send(Garbage());
    case Kind::SendLongLine: {
      std::string line = step.text;
      // max keeps a prefix that is longer than the wanted size whole. With size 1048576 and the
      // prefix "250 ", 1048572 'x' characters are added.
      line.resize(std::max(step.size, line.size()), 'x');
      return Send(line + "\r\n");
    }
    case Kind::Expect:
    case Kind::ExpectPrefix: {
      std::string line;
      // Reads from the connection directly instead of through the ReadLine helper, because a lost
      // connection must also be recorded as a Problem naming the expected line.
      const Result result = connection_.ReadLine(line);
      if (result != Result::Ok) {
        recorder_.Problem("expected \"" + step.text + "\", but the connection ended");
        return Ended(result);
      }
      // Recorded before the comparison, so the transcript also holds the line that did not match.
      recorder_.Line(line);
      const bool matches = step.kind == Kind::Expect ? line == step.text : line.starts_with(step.text);
      if (matches) return true;
      recorder_.Problem("expected \"" + step.text + "\"" + (step.kind == Kind::Expect ? "" : "...") + ", received \"" +
                        line + "\"");
      connection_.Close();
      return false;
    }
    case Kind::ReceiveData: return ReceiveData(true);
    case Kind::ReadSome: return ReadSome(step.size);
    case Kind::StartTls: return StartTls(step.certificate);
    case Kind::Close: connection_.Close(); return false;
    case Kind::Hangup: connection_.Hangup(); return false;
    case Kind::Reset: connection_.Reset(); return false;
    case Kind::Stall: {
      const Result result = connection_.Stall(step.duration);
      // Ok means the time passed with the client still there, and the script goes on with its next
      // step.
      return result == Result::Ok || Ended(result);
    }
    // Passes on the script that holds this step. A Respond inside an override therefore uses the
    // override's own extensions, certificate and overrides, while uses_ keeps counting for the
    // whole connection.
    case Kind::Respond: return Respond(script);
    case Kind::Drip: return Drip(step.text, step.duration);
    case Kind::AnswerEveryLine: return AnswerEveryLine(step.text);
  }
  return false;
}

// Fills only when nothing is buffered, and at most once, so fewer bytes than asked may be dropped.
// With 10 bytes buffered and 100 asked, 10 go and the step is done.
bool ScriptedSession::ReadSome(std::size_t bytes) {
  std::string& buffered = connection_.Buffered();
  if (buffered.empty())
    if (const Result result = connection_.Fill(); result != Result::Ok) return Ended(result);
  buffered.erase(0, std::min(bytes, buffered.size()));
  return true;
}

bool ScriptedSession::Drip(const std::string& unit, std::chrono::milliseconds pause) {
  // Adds up the pauses, not the time spent sending: a pause of 100 ms gives 600 units before the
  // 60 seconds of kDefaultStall are reached.
  for (auto sent = std::chrono::milliseconds(0); sent < ServerScript::kDefaultStall; sent += pause) {
    if (!Send(unit)) return false;
    const Result result = connection_.Stall(pause);
    if (result != Result::Ok) return Ended(result);
  }
  return true;
}

// Never returns true: the loop ends only when a read or a write fails, and Ended has closed the
// connection by then.
bool ScriptedSession::AnswerEveryLine(const std::string& reply) {
  std::string line;
  while (ReadLine(line))
    if (!Send(reply + "\r\n")) return false;
  return false;
}

// Scans what is already buffered before the first Fill, because a client may send the body
// together with an earlier command. With keep false the body is counted but not stored, so memory
// does not grow with the mail size.
bool ScriptedSession::ReceiveData(bool keep) {
  DataEndScanner scanner;
  std::string body;
  std::uint64_t bytes = 0;
  std::string& buffered = connection_.Buffered();
  for (;;) {
    const std::size_t end = scanner.Feed(buffered.data(), buffered.size());
    if (end != DataEndScanner::npos) {
      // The body ends before the final "." CRLF (the CRLF before "." ends its last line);
      // the terminator may have begun in an earlier chunk.
      bytes += end - kDotLine.size();
      if (keep) {
        body.append(buffered, 0, end);
        // Trims after appending, since part of the terminator may have been stored with an earlier
        // chunk.
        body.resize(body.size() - kDotLine.size());
      }
      // Removes the terminator too, but leaves what follows it, such as a pipelined QUIT, for the
      // next read.
      buffered.erase(0, end);
      break;
    }
    bytes += buffered.size();
    if (keep) body += buffered;
    buffered.clear();
    if (const Result result = connection_.Fill(); result != Result::Ok) {
      recorder_.Problem("the connection ended inside the mail body");
      return Ended(result);
    }
  }
  if (keep)
    recorder_.Message(std::move(body));
  else
    recorder_.Discarded(bytes);
  return true;
}

bool ScriptedSession::StartTls(const TestCertificate& certificate) {
  // The handshake reads from the socket, not from this buffer. Plaintext left here would later be
  // taken for data received under TLS, so it is reported and dropped.
  if (!connection_.Buffered().empty()) {
    recorder_.Problem("the client sent \"" + connection_.Buffered() + "\" before the TLS handshake");
    connection_.Buffered().clear();
  }
  std::string error;
  const Result result =
      connection_.StartTls(certificate.certFile.empty() ? TestPki::Get().Server() : certificate, error);
  // Every handshake failure gets the same marker, whatever its Result, which is why Ended is not
  // used here.
  if (result != Result::Ok) {
    recorder_.Line(ScriptedServer::kTlsFailed);
    connection_.Close();
    return false;
  }
  recorder_.Line(ScriptedServer::kTlsStarted);
  return true;
}

bool ScriptedSession::Respond(const ServerScript& script) {
  std::string command;
  while (ReadLine(command)) {
    const std::string verb = Upper(Word(command, 0));
    // A new map entry starts at 0, so the first use of a verb is 1. With On("RCPT", 2, ...) the
    // second RCPT takes the override and the third goes to Answer again.
    const int use = ++uses_[verb];
    if (const ServerScript* replacement = script.Override(verb, use)) {
      if (!Run(*replacement)) return false;
    } else if (!Answer(script, verb, command)) {
      return false;
    }
  }
  return false;
}

bool ScriptedSession::Answer(const ServerScript& script, const std::string& verb, const std::string& command) {
  if (verb == "EHLO") {
    std::string reply = "250-localhost";
    for (const std::string& extension :
         connection_.TlsActive() ? script.ExtensionsAfterTls() : script.ExtensionsBeforeTls())
      reply += "\r\n250-" + extension;
    // Each line is built with "250-", and the last one must have a space to end the reply. With
    // 8BITMIME as the only extension the result is "250-localhost", then "250 8BITMIME"; with none
    // it is "250 localhost".
    reply.replace(reply.rfind("250-"), 4, "250 ");
    return Send(reply + "\r\n");
  }
  if (verb == "HELO") return Send("250 localhost\r\n");
  if (verb == "STARTTLS") {
    if (connection_.TlsActive()) return Send("503 5.5.1 TLS already active\r\n");
    // The 220 must leave in plaintext before the handshake starts; && skips the handshake if it
    // could not be sent.
    return Send("220 2.0.0 Ready to start TLS\r\n") && StartTls(script.TlsCertificate());
  }
  if (verb == "AUTH") return Authenticate(command);
  if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") return Send("250 2.0.0 Ok\r\n");
  if (verb == "DATA")
    return Send("354 End data with <CR><LF>.<CR><LF>\r\n") && ReceiveData(!script.DiscardsData()) &&
           Send("250 2.0.0 Ok: queued\r\n");
  if (verb == "QUIT") {
    // The result is ignored because the session ends either way; Close does nothing if Send has
    // already closed the connection.
    Send("221 2.0.0 Bye\r\n");
    connection_.Close();
    return false;
  }
  return Send("502 5.5.2 Command not recognized\r\n");
}

// Walks through the mechanism's exchange without comparing the credentials to anything. False
// means the connection is over; a cancelled or unknown mechanism gets an error reply and the
// session goes on.
bool ScriptedSession::Authenticate(const std::string& command) {
  const std::string mechanism = Upper(Word(command, 1));
  const bool hasInitial = !Word(command, 2).empty();
  std::string line;
  // Each challenge is answered by one line; "*" cancels (RFC 4954).
  auto challenge = [&](const std::string& text) { return Send("334 " + text + "\r\n") && ReadLine(line); };
  bool answered = true;
  if (mechanism == "PLAIN") {
    answered = hasInitial || challenge("");
  } else if (mechanism == "LOGIN") {
    // An initial response stands for the user name, so only the password is asked for. A "*" in
    // answer to the first challenge skips the second; line is still empty when no challenge was
    // sent.
    answered = (hasInitial || challenge(Base64("Username:"))) && (line == "*" || challenge(Base64("Password:")));
  } else if (mechanism == "CRAM-MD5") {
    answered = challenge(Base64(ServerScript::kCramMd5Challenge));
  } else {
    return Send("504 5.5.4 Unrecognized authentication type\r\n");
  }
  if (!answered) return false;
  if (line == "*") return Send("501 5.7.0 Authentication cancelled\r\n");
  return Send("235 2.7.0 Authentication successful\r\n");
}
