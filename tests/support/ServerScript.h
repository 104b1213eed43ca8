#pragma once
// What a ScriptedServer does on each connection: a list of steps run in order, and the
// answers of its willing-server mode (Respond). Build it fluently:
//
//   ServerScript script;
//   script.Send("220 localhost ESMTP")
//         .ExpectPrefix("EHLO ").Send("250-localhost\r\n250 STARTTLS")
//         .Expect("STARTTLS").Send("220 2.0.0 Ready").StartTls(TestPki::Get().Expired())
//         .Expect("QUIT").Send("221 Bye");
//
//   // A willing server that refuses the second recipient of each connection:
//   ServerScript script = ServerScript::Happy()
//       .On("RCPT", 2, ServerScript().Send("550 5.1.1 No such user"));
//
// When the steps are done the server closes the connection (as Close()).
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestPki.h"

// The faults that can be put at any point of a dialogue (see ServerScript::Inject).
enum class ServerFault {
  Close,     // close the connection in order (TLS close_notify first when TLS is on)
  Hangup,    // close the TCP connection without TLS close_notify
  Reset,     // reset the TCP connection (SO_LINGER 0)
  Stall,     // say nothing until the client gives up (or the stall time ends)
  Garbage,   // send binary garbage ending in CRLF, then stall
  HugeLine,  // send a 1 MiB reply line, then stall
};

class ServerScript {
 public:
  enum class Kind {
    Send,
    SendRaw,
    Expect,
    ExpectPrefix,
    ReceiveData,
    ReadSome,
    StartTls,
    Close,
    Hangup,
    Reset,
    Stall,
    SendGarbage,
    SendLongLine,
    Respond,
    Drip,
    AnswerEveryLine,
  };
  struct Step {
    Kind kind;
    std::string text;                       // Send, SendRaw, Expect, ExpectPrefix, SendLongLine (prefix),
                                            // Drip (unit), AnswerEveryLine (reply)
    std::size_t size = 0;                   // ReadSome, SendLongLine
    std::chrono::milliseconds duration{0};  // Stall; Drip (pause between units)
    TestCertificate certificate;            // StartTls; empty: the test PKI's server certificate
  };

  // CRAM-MD5 challenge of the willing server, before base64.
  static constexpr const char* kCramMd5Challenge = "<1896.697170952@localhost>";
  static constexpr std::chrono::milliseconds kDefaultStall = std::chrono::seconds(60);

  // A greeting "220 localhost ESMTP Velquint test peer" followed by Respond().
  static ServerScript Happy();

  // Sends the text followed by CRLF; the text may hold several lines joined by CRLF.
  ServerScript& Send(std::string text);
  // Sends exactly these bytes.
  ServerScript& SendRaw(std::string bytes);
  // Reads one line (up to CRLF) into the transcript; it must equal the line.
  ServerScript& Expect(std::string line);
  // Reads one line into the transcript; it must begin with the prefix ("" takes any line).
  ServerScript& ExpectPrefix(std::string prefix);
  // Reads a mail body up to the line "." and keeps it (see ScriptedServer::Messages).
  ServerScript& ReceiveData();
  // Reads and drops up to this many bytes, whatever they are (e.g. part of a body).
  ServerScript& ReadSome(std::size_t bytes);
  // TLS server handshake; a failed handshake ends the connection.
  ServerScript& StartTls(TestCertificate certificate = {});
  ServerScript& Close();
  ServerScript& Hangup();
  ServerScript& Reset();
  // Says nothing and reads nothing for the time, or until the client hangs up.
  ServerScript& Stall(std::chrono::milliseconds duration = kDefaultStall);
  // 512 bytes of binary garbage (NUL, CR, LF and bytes above 127 among them) and CRLF.
  ServerScript& SendGarbage();
  // One line of `bytes` bytes before its CRLF: the prefix, then 'x' up to the length.
  ServerScript& SendLongLine(std::size_t bytes = 1 << 20, std::string prefix = "");
  // A server that is never done: sends the bytes of `unit` again and again, one unit
  // per pause, until the client hangs up (at most kDefaultStall).
  ServerScript& Drip(std::string unit, std::chrono::milliseconds pause);
  // Answers every line received with the reply (CRLF added) until the client hangs up.
  ServerScript& AnswerEveryLine(std::string reply);
  // Puts a fault here; Stall, Garbage and HugeLine are followed by a stall.
  ServerScript& Inject(ServerFault fault, std::chrono::milliseconds stall = kDefaultStall);

  // Answers every command as a willing server until QUIT (answered, then closed) or
  // the client hangs up: EHLO lists the extensions, HELO/MAIL/RCPT/RSET/NOOP get 250,
  // STARTTLS 220 and the handshake, AUTH PLAIN/LOGIN/CRAM-MD5 accept any credentials,
  // DATA takes the body (kept, or only counted in discard mode) and answers 250.
  ServerScript& Respond();
  // Within Respond(): these steps replace the answer to the command whose first word
  // is `verb` (case-insensitive) on its `occurrence`-th use in the connection (from 1),
  // or on every use. The command line itself is already in the transcript.
  ServerScript& On(std::string verb, ServerScript steps);
  ServerScript& On(std::string verb, int occurrence, ServerScript steps);
  // Extension lines of the EHLO answer (after "250-localhost"), before and after STARTTLS.
  ServerScript& ExtensionsBeforeTls(std::vector<std::string> extensions);
  ServerScript& ExtensionsAfterTls(std::vector<std::string> extensions);
  // Certificate of Respond()'s STARTTLS (default: the test PKI's server certificate).
  ServerScript& TlsCertificate(TestCertificate certificate);
  // In Respond(), DATA only counts the body: the fast sink for benchmarks.
  ServerScript& DiscardData(bool discard = true);

  const std::vector<Step>& Steps() const { return steps_; }
  const std::vector<std::string>& ExtensionsBeforeTls() const { return extensionsBeforeTls_; }
  const std::vector<std::string>& ExtensionsAfterTls() const { return extensionsAfterTls_; }
  const TestCertificate& TlsCertificate() const { return tlsCertificate_; }
  bool DiscardsData() const { return discardData_; }
  // The steps replacing the answer to this use of the verb, or nullptr.
  const ServerScript* Override(const std::string& verb, int occurrence) const;

 private:
  ServerScript& Add(Kind kind, std::string text = {}, std::size_t size = 0, std::chrono::milliseconds duration = {},
                    TestCertificate certificate = {});

  std::vector<Step> steps_;
  std::map<std::pair<std::string, int>, ServerScript> overrides_;  // occurrence 0: every use
  std::vector<std::string> extensionsBeforeTls_{"8BITMIME", "ENHANCEDSTATUSCODES", "STARTTLS"};
  std::vector<std::string> extensionsAfterTls_{"8BITMIME", "ENHANCEDSTATUSCODES", "AUTH PLAIN LOGIN CRAM-MD5"};
  TestCertificate tlsCertificate_;
  bool discardData_ = false;
};
