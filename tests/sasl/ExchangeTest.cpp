// The AUTH exchange over a real connection to a scripted server: which mechanisms are
// tried in which order, what goes on the wire, and what is raised at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coders/VqCoderMIME.h"
#include "platform/AsciiText.h"
#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLEntries.h"
#include "sasl/VqSASLExceptions.h"
#include "sasl/VqSASLExchange.h"
#include "send/TransportSetup.h"
#include "smtp/connection/VqReplySMTP.h"
#include "smtp/connection/VqTCPClient.h"
#include "tests/smtp/SmtpTestClient.h"
#include "tests/support/ScriptedServer.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

struct Credentials {
  std::string user;
  std::string password;
};

std::string B64(const std::string& bytes) { return TVqEncoderMIME().EncodeBytes(bytes); }

// The mechanism list the send run builds for an account with this login.
struct SendRunList {
  // Members are destroyed in reverse order, so logins goes while smtp and its mechanism list still
  // exist. The reference below points into this very object; a copy of the struct would still
  // refer to the list of the original.
  TVqSMTP smtp;
  TLoginHelpers logins;
  TVqSASLEntries& list = smtp.SASLMechanisms;
  SendRunList(std::string user, std::string password) {
    const TMailAccount account{.SMTPUser = std::move(user), .SMTPPass = std::move(password)};
    TRunCredentials credentials("", 5000);
    ConfigureAccount(smtp, account, 5000, credentials);
    ConfigureTransport(smtp, logins, account, nullptr);
  }
};

// A server that greets; the test adds the rest of its script.
ServerScript Greeting() {
  ServerScript script;
  script.Send("220 test");
  return script;
}

// A client connected to a scripted server that has greeted it.
class ScriptedLogin {
 public:
  // The server is declared before the client, so it already has a port when the client asks for
  // it, and on destruction the client goes first.
  explicit ScriptedLogin(ServerScript script) : server_(std::move(script)) {
    client_.SetHost("127.0.0.1");
    client_.SetPort(server_.Port());
    client_.SetReadTimeout(5000);
    client_.Connect();
    // The greeting must be consumed here, or the exchange would read it as the answer to its first
    // AUTH command.
    client_.ReadReply(220);
  }

  // A 235 reply ends the login as accepted and 334 asks for another response; the tests use 535
  // and 504 as refusals, after which the next candidate is tried.
  void Run(TVqSASLEntries& list, const Lines& capabilities) {
    list.SASLLogin("AUTH", "localhost", "smtp", {"235"}, {"334"}, client_, capabilities, "AUTH", true);
  }

  // What the client sent, once it has hung up.
  Lines Transcript() {
    // Hanging up comes first because the wait below needs the session to be over. No login can
    // follow on this client, so tests call this last, some of them just for the check that the
    // server met no deviation from its script.
    client_.Disconnect(false);
    EXPECT_TRUE(server_.WaitForSessions(1));
    EXPECT_THAT(server_.Problems(), IsEmpty());
    Lines lines = server_.Transcript();
    std::erase(lines, ScriptedServer::kClientClosed);
    return lines;
  }

 private:
  ScriptedServer server_;
  TVqTCPClientCustom client_;
};

}  // namespace

namespace {

// The server names LOGIN before PLAIN, yet the tests expect PLAIN first: the order of the client's
// list decides, not the order announced.
const Lines kPlainLoginCram = {"SIZE 1000", "AUTH LOGIN PLAIN CRAM-MD5"};

// The expected line uses the mechanism's own KeyedDigest, so it checks what is put together and
// sent, not the digest itself. The fixed RFC 2195 response further down covers that.
std::string CramMd5Line(const std::string& user, const std::string& password, const std::string& challenge) {
  TVqSASLCRAMMD5 cram;
  return B64(user + " " + cram.KeyedDigest(password, challenge));
}

TEST(SASLExchange, EveryCandidateRefusedRaisesTheFirstRefusal) {
  SendRunList mechanisms("test", "1234");
  ScriptedLogin login(Greeting()
                          .Expect("AUTH PLAIN AHRlc3QAMTIzNA==")
                          .Send("535 5.7.8 PLAIN refused")
                          .Expect("AUTH LOGIN dGVzdA==")
                          .Send("334 " + B64("Password:"))
                          .Expect("MTIzNA==")
                          .Send("535 5.7.9 LOGIN refused")
                          .Expect("AUTH CRAM-MD5")
                          .Send("334 " + B64("<1.2@test>"))
                          .Expect(CramMd5Line("test", "1234", "<1.2@test>"))
                          .Send("535 5.7.1 CRAM refused"));
  try {
    login.Run(mechanisms.list, kPlainLoginCram);
    FAIL() << "every mechanism was refused";
  } catch (const EVqSMTPReplyError& e) {
    // The error is that of PLAIN although CRAM-MD5 was refused last. The reply "535 5.7.8 PLAIN
    // refused" is taken apart: the number, the enhanced code and the remaining text are held
    // separately, and the text keeps its line end.
    EXPECT_EQ(e.Message(), "PLAIN refused\r\n");
    EXPECT_EQ(e.ReplyCode(), 535);
    EXPECT_EQ(e.EnhancedCode().ReplyAsStr(), "5.7.8");
  }
  // One line for PLAIN, two for LOGIN (command and password) and two for CRAM-MD5 (command and
  // digest).
  EXPECT_EQ(login.Transcript().size(), 5u);
}

TEST(SASLExchange, SuccessfulExchanges) {
  struct Case {
    const char* name;
    Credentials credentials;
    Lines capabilities;
    // The script makes the server report a line it did not expect; the list below also fixes the
    // number and order of the lines sent. In the 504 case the server accepts LOGIN straight after
    // its command, so the password line must not follow.
    ServerScript script;
    Lines sent;
  };
  // Challenge and response are the published example, so this case does not depend on the digest
  // code to compute its own expectation.
  const std::string rfc2195Challenge = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
  const std::string rfc2195Response = "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw";
  // clang-format off
  const Case cases[] = {
      {"PLAIN with its response in the command", {"test", "1234"}, kPlainLoginCram,
       Greeting().Expect("AUTH PLAIN AHRlc3QAMTIzNA==").Send("235 2.7.0 ok"),
       {"AUTH PLAIN AHRlc3QAMTIzNA=="}},
      {"LOGIN when only LOGIN is offered", {"test", "1234"}, {"AUTH LOGIN"},
       Greeting().Expect("AUTH LOGIN dGVzdA==").Send("334 UGFzc3dvcmQ6").Expect("MTIzNA==").Send("235 2.7.0 ok"),
       {"AUTH LOGIN dGVzdA==", "MTIzNA=="}},
      {"504 moves on to the next candidate", {"test", "1234"}, {"AUTH=PLAIN LOGIN"},
       Greeting().Expect("AUTH PLAIN AHRlc3QAMTIzNA==").Send("504 5.5.4 no").Expect("AUTH LOGIN dGVzdA==").Send("235 ok"),
       {"AUTH PLAIN AHRlc3QAMTIzNA==", "AUTH LOGIN dGVzdA=="}},
      {"CRAM-MD5 as in RFC 2195", {"tim", "tanstaaftanstaaf"}, {"AUTH CRAM-MD5"},
       Greeting().Expect("AUTH CRAM-MD5").Send("334 " + rfc2195Challenge).Expect(rfc2195Response).Send("235 ok"),
       {"AUTH CRAM-MD5", rfc2195Response}},
      {"without a user name only CRAM-MD5 can start", {"", "pw"}, kPlainLoginCram,
       Greeting().Expect("AUTH CRAM-MD5").Send("334 " + B64("<c@d>")).Expect(CramMd5Line("", "pw", "<c@d>")).Send("235 ok"),
       {"AUTH CRAM-MD5", CramMd5Line("", "pw", "<c@d>")}},
      {"a prompt that is not base64 is still answered", {"test", "1234"}, {"AUTH LOGIN"},
       Greeting().Expect("AUTH LOGIN dGVzdA==").Send("334 %%% not base64 \x01").Expect("MTIzNA==").Send("235 ok"),
       {"AUTH LOGIN dGVzdA==", "MTIzNA=="}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendRunList mechanisms(c.credentials.user, c.credentials.password);
    // Each case gets its own mechanisms, server and connection, so no state of an earlier login
    // can decide a later one.
    ScriptedLogin login(c.script);
    EXPECT_NO_THROW(login.Run(mechanisms.list, c.capabilities));
    EXPECT_THAT(login.Transcript(), ElementsAreArray(c.sent));
  }
}

TEST(SASLExchange, EmptyContinuationIsAnEmptyChallenge) {
  SendRunList mechanisms("tim", "pw");
  // A bare "334" is a challenge of no text, not a broken reply. CRAM-MD5 answers it with an empty
  // line instead of a user name and digest, and the server's refusal of that line then ends the
  // login.
  ScriptedLogin login(Greeting().Expect("AUTH CRAM-MD5").Send("334").Expect("").Send("535 5.7.8 no digest"));
  EXPECT_THROW(login.Run(mechanisms.list, {"AUTH CRAM-MD5"}), EVqSMTPReplyError);
  EXPECT_THAT(login.Transcript(), ElementsAre("AUTH CRAM-MD5", ""));
}

// OTP answers carry the prefix "word:", SKEY answers are the six words alone. A text that is no
// OTP challenge gets an empty response and the exchange goes on. For SKEY a count that is not a
// number acts as 0: "x TeSt" yields the same words as "otp-md4 0 TeSt". Blanks around an SKEY
// challenge and words after the OTP seed do not matter.
TEST(SASLExchange, OneTimePasswordChallenges) {
  struct Case {
    std::string mechanism;
    std::string challenge;
    std::string response;
  };
  // clang-format off
  const Case cases[] = {
      {"OTP", "otp-md4 0 TeSt", "word:ROME MUG FRED SCAN LIVE LACE"},
      {"OTP", "otp-md5 99 TeSt ext", "word:BAIL TUFT BITS GANG CHEF THY"},
      {"OTP", "otp-sha1 1 TeSt", "word:CART OTTO HIVE ODE VAT NUT"},
      {"OTP", "no challenge here", ""},
      {"SKEY", "  99 TeSt \t", "NOTE OUT IBIS SINK NAVE MODE"},
      {"SKEY", "x TeSt", "ROME MUG FRED SCAN LIVE LACE"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge);
    SendRunList mechanisms("user", "This is a test.");
    // The user name already goes with the command, so the first challenge can be answered with the
    // words. The pass phrase itself does not appear on the wire.
    const std::string command = "AUTH " + c.mechanism + " " + B64("user");
    ScriptedLogin login(
        Greeting().Expect(command).Send("334 " + B64(c.challenge)).Expect(B64(c.response)).Send("235 ok"));
    EXPECT_NO_THROW(login.Run(mechanisms.list, {"AUTH " + c.mechanism}));
    EXPECT_THAT(login.Transcript(), ElementsAre(command, B64(c.response)));
  }
}

// A mechanism's own error and a failing connection end the login at once: no later
// candidate gets its AUTH command.
TEST(SASLExchange, MechanismAndConnectionErrorsPassThrough) {
  {
    SendRunList mechanisms("user", "pw");
    ScriptedLogin login(Greeting().Expect("AUTH OTP dXNlcg==").Send("334 " + B64("otp-md6 99 TeSt")));
    // This challenge has the right form but names an unknown algorithm, which raises an error,
    // unlike a text that is no challenge at all. CRAM-MD5 was announced too and must stay unused.
    EXPECT_THROW(login.Run(mechanisms.list, {"AUTH OTP CRAM-MD5"}), EVqOTPUnknownMethod);
    EXPECT_THAT(login.Transcript(), ElementsAre("AUTH OTP dXNlcg=="));
  }
  {
    SendRunList mechanisms("test", "1234");
    ScriptedLogin login(Greeting().Expect("AUTH PLAIN AHRlc3QAMTIzNA==").Close());
    // The connection ends where a reply was due. The test accepts the general exception type and
    // relies on the transcript to show that LOGIN and CRAM-MD5 were not started.
    EXPECT_THROW(login.Run(mechanisms.list, kPlainLoginCram), EVqException);
    EXPECT_THAT(login.Transcript(), ElementsAre("AUTH PLAIN AHRlc3QAMTIzNA=="));
  }
}

// A server may ask as many questions as a mechanism could need, not more: the round after
// the last allowed one ends the login unanswered, and no later candidate starts.
TEST(SASLExchange, ChallengeRoundsAreBounded) {
  // The limit itself must still succeed and one round more must fail, so a bound that is off by
  // one in either direction shows up.
  for (const int asked : {TVqSASLExchange::kMaxChallengeRounds, TVqSASLExchange::kMaxChallengeRounds + 1}) {
    SCOPED_TRACE(asked);
    SendRunList mechanisms("test", "1234");
    ServerScript script = Greeting().Expect("AUTH PLAIN AHRlc3QAMTIzNA==");
    for (int round = 1; round <= asked; ++round) {
      script.Send("334 " + B64("more"));
      // PLAIN has said everything in its command and answers each further prompt with an empty
      // line. For the round beyond the limit the server expects nothing, because the client has to
      // give up without answering.
      if (round <= TVqSASLExchange::kMaxChallengeRounds) script.Expect("");
    }
    script.Send("235 2.7.0 ok");
    ScriptedLogin login(script);
    if (asked <= TVqSASLExchange::kMaxChallengeRounds) {
      EXPECT_NO_THROW(login.Run(mechanisms.list, kPlainLoginCram));
      // The AUTH command plus one empty answer per round.
      EXPECT_EQ(login.Transcript().size(), 1u + asked);
    } else {
      EXPECT_THROW(login.Run(mechanisms.list, kPlainLoginCram), EVqSASLTooManyRounds);
      // Both the unanswered extra round and a later candidate would add lines here.
      EXPECT_EQ(login.Transcript().size(), 1u + TVqSASLExchange::kMaxChallengeRounds);
    }
  }
}

// AUTH LOGIN of an account without the mechanism list has nothing left to say after the
// password: a server prompting again gets "*", and the error names why, with the prompt.
TEST(AuthLogin, PromptedAgainAfterThePasswordIsCancelledWithAnExplanation) {
  // The second prompt comes once without text and once with some, since an empty one must not be
  // taken for a finished login.
  for (const char* prompt : {"334 ", "334 UGFzc3dvcmQ6"}) {
    SCOPED_TRACE(prompt);
    SmtpSession session;
    session.Start(ServerScript::Happy().On("AUTH", ServerScript()
                                                       .Send("334 VXNlcm5hbWU6")
                                                       .Expect(SmtpSession::kUserB64)
                                                       .Send("334 UGFzc3dvcmQ6")
                                                       .Expect(SmtpSession::kPassB64)
                                                       .Send(prompt)
                                                       .Expect("*")
                                                       .Send("501 5.7.0 cancelled")));
    session.smtp.ConnectAndGreet();
    const std::string message = session.MessageOf<EVqSMTPReplyError>([&] { session.smtp.Deliver(session.message); });
    EXPECT_THAT(message, StartsWith("Die Anmeldung mit AUTH LOGIN wurde abgebrochen: der Server hat nach "
                                    "Benutzername und Passwort noch einmal nachgefragt."));
    // Trimming removes the blank at the end, so the prompt "334 " is quoted in the message as
    // "334".
    EXPECT_THAT(message, EndsWith(std::string("Rückfrage des Servers: \"") + TrimText(prompt) + "\""));
    // The "*" draws a 501 from the server. That reply is read as part of the cancelled login, so
    // the next command would not be paired with it.
    EXPECT_TRUE(session.smtp.Connected()) << "the dialogue is intact";
    EXPECT_THAT(session.Transcript(), Contains("*"));
    EXPECT_THAT(session.server->Problems(), IsEmpty());
  }
}

// These are decided before any command: the client is not even connected, so a command
// sent by mistake would raise EVqNotConnected instead.
TEST(SASLExchange, RefusedBeforeAnyCommand) {
  // The cases follow the order of the decisions: is there a mechanism at all, does the server
  // announce one of them, and can one of those start with the settings given. Each stage has its
  // own message.
  struct Case {
    const char* name;
    std::string user;
    // False selects the list with two entries that hold no mechanism; such entries count as none.
    bool withMechanisms;
    Lines capabilities;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {"no mechanisms", "test", false, {"AUTH PLAIN"}, "Need SASL mechanisms to login with it!!"},
      {"no AUTH line", "test", true, {"SIZE 1000", "8BITMIME"}, "Doesn't support AUTH or the specified SASL handlers!!"},
      {"none of ours announced", "test", true, {"AUTH GSSAPI NTLM"}, "Doesn't support AUTH or the specified SASL handlers!!"},
      {"only mechanisms without settings", "test", true, {"AUTH ANONYMOUS EXTERNAL"},
       "The specified SASL handlers are not ready!!"},
      {"no user name for PLAIN and LOGIN", "", true, {"AUTH PLAIN LOGIN"}, "The specified SASL handlers are not ready!!"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The password is set throughout, so in the last case the missing user name alone keeps PLAIN
    // and LOGIN from starting.
    SendRunList mechanisms(c.user, "pw");
    TVqSASLEntries emptyEntries;
    emptyEntries.Add();
    emptyEntries.Add();
    TVqTCPClientCustom unconnected;
    TVqSASLEntries& list = c.withMechanisms ? mechanisms.list : emptyEntries;
    try {
      list.SASLLogin("AUTH", "localhost", "smtp", {"235"}, {"334"}, unconnected, c.capabilities, "AUTH", true);
      ADD_FAILURE() << "no error";
    } catch (const EVqSASLException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  TVqTCPClientCustom unconnected;
  // A list without entries is refused just like one whose entries are blank.
  EXPECT_THROW(TVqSASLEntries().SASLLogin("AUTH", "", "smtp", {"235"}, {"334"}, unconnected, {"AUTH PLAIN"}, "AUTH"),
               EVqSASLMechNeeded);
}

// Records what the exchange asks of a mechanism.
class SpyMechanism : public TVqSASL {
 public:
  // Without a value the AUTH command goes out bare and the first challenge reaches FirstResponse.
  // With one, the value travels in the command and counts as the first response, so the first
  // challenge already goes to NextResponse.
  std::optional<std::string> initial;
  Lines challenges;
  int endExchanges = 0;

  std::optional<std::string> InitialResponse(const std::string&, const std::string&) override { return initial; }
  std::string FirstResponse(const std::string& challenge, const std::string&, const std::string&) override {
    challenges.push_back("first:" + challenge);
    return "one";
  }
  std::string NextResponse(const std::string& challenge, const std::string&, const std::string&) override {
    challenges.push_back("next:" + challenge);
    return "two";
  }
  // Counted, not just flagged, so that a second call for the same exchange would be noticed.
  void EndExchange() override { ++endExchanges; }
  std::string MechanismName() const override { return "X-SPY"; }
};

TEST(SASLExchange, ChallengesAndEndOfExchange) {
  {
    // Refused at once: no response was sent, so the exchange has no end to announce.
    // The mechanism stands in two entries and is tried once.
    SpyMechanism spy;
    TVqSASLEntries list;
    list.Add(&spy);
    list.Add(&spy);
    ScriptedLogin login(Greeting().Expect("AUTH X-SPY").Send("504 5.5.4 unknown"));
    // The server's "x-spy" matches without regard to case, while the command carries the name as
    // the mechanism spells it.
    EXPECT_THROW(login.Run(list, {"AUTH x-spy"}), EVqSMTPReplyError);
    EXPECT_EQ(spy.endExchanges, 0);
    EXPECT_THAT(login.Transcript(), ElementsAre("AUTH X-SPY"));
  }
  {
    SpyMechanism spy;
    TVqSASLEntries list;
    list.Add(&spy);
    ScriptedLogin login(Greeting()
                            .Expect("AUTH X-SPY")
                            .Send("334 " + B64("c1"))
                            .Expect(B64("one"))
                            .Send("334 " + B64("c2"))
                            .Expect(B64("two"))
                            .Send("235 ok"));
    login.Run(list, {"AUTH X-SPY"});
    // The prefixes show which method was asked, and the challenges arrive already decoded from
    // base64.
    EXPECT_THAT(spy.challenges, ElementsAre("first:c1", "next:c2"));
    EXPECT_EQ(spy.endExchanges, 1);
    // Called for its checks alone: it waits for the session to end and reports what did not match
    // the script.
    login.Transcript();
  }
  {
    SpyMechanism spy;
    spy.initial = "hi";
    TVqSASLEntries list;
    list.Add(&spy);
    ScriptedLogin login(
        Greeting().Expect("AUTH X-SPY aGk=").Send("334 " + B64("c1")).Expect(B64("two")).Send("535 no"));
    EXPECT_THROW(login.Run(list, {"AUTH X-SPY"}), EVqSMTPReplyError);
    EXPECT_THAT(spy.challenges, ElementsAre("next:c1"));
    // The end is announced after a refusal as well, because a response had been sent by then; the
    // 504 case above had sent none.
    EXPECT_EQ(spy.endExchanges, 1);
    login.Transcript();
  }
}

}  // namespace
