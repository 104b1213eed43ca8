// The SMTP dialogue against the scripted server: the main path and its variants.
#include "tests/smtp/SmtpTestClient.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Drives the SMTP client through whole deliveries and compares the command lines recorded by the
// scripted server with the expected dialogue. A test sets up the server with Start, calls
// ConnectAndGreet, then Deliver once or more, and reads the lines with Transcript, which also
// closes the connection and so adds the final QUIT. TLS and the login happen inside Deliver, so
// settings for them can still change after the greeting.
std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(SmtpTest, DeliversOverStartTlsWithAuthLogin) {
  Start(ServerScript::Happy());
  smtp.ConnectAndGreet();
  EXPECT_THAT(smtp.ServerExtensions(), ElementsAre("8BITMIME", "ENHANCEDSTATUSCODES", "STARTTLS"));
  smtp.Deliver(message);
  EXPECT_TRUE(smtp.LoggedIn());
  // The list from the EHLO inside TLS replaces the first one instead of adding to it: STARTTLS is
  // gone and AUTH has come in.
  EXPECT_THAT(smtp.ServerExtensions(), ElementsAre("8BITMIME", "ENHANCEDSTATUSCODES", "AUTH PLAIN LOGIN CRAM-MD5"));
  EXPECT_THAT(Transcript(),
              ElementsAreArray(Join(GreetingTlsAndLogin(),
                                    {"MAIL FROM:<sender@example.org>", "RCPT TO:<one@example.org>", "DATA", "QUIT"})));
  ASSERT_EQ(server->Messages().size(), 1u);
  // The server keeps the message as it came over the wire, so the line still has the dot that the
  // client doubled.
  EXPECT_THAT(server->Messages()[0], HasSubstr("\r\nHello\r\n..starts with a dot\r\n"));
  EXPECT_THAT(events, ElementsAre("Connected.", "OnConnected", "WorkBegin 1 0", "WorkEnd 1", "Disconnecting.",
                                  "OnDisconnected", "Disconnected."));
  EXPECT_THAT(server->Problems(), IsEmpty());
}

TEST_F(SmtpTest, SecondMessageOnTheConnectionSkipsTlsAndLogin) {
  Start(ServerScript::Happy());
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  smtp.Deliver(message);
  std::vector<std::string> transcript = Transcript();
  // Two mails but one STARTTLS and one login: the second Deliver finds the connection already
  // encrypted and logged in.
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "STARTTLS"), 1);
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "AUTH LOGIN"), 1);
  EXPECT_EQ(server->Messages().size(), 2u);
}

TEST_F(SmtpTest, LoginVariantsSendOnlyWhatIsNeeded) {
  struct Case {
    const char* name;
    std::function<void(SmtpSession&)> setup;
    ServerScript script;
    std::vector<std::string> login;  // the lines between the second EHLO and MAIL FROM
  };
  const Case cases[] = {
      {"no authentication", [](SmtpSession& t) { t.smtp.AuthType = satNone; }, ServerScript::Happy(), {}},
      {"empty user name", [](SmtpSession& t) { t.smtp.Username.clear(); }, ServerScript::Happy(), {}},
      {"LOGIN not offered", [](SmtpSession&) {}, ServerScript::Happy().ExtensionsAfterTls({"AUTH PLAIN CRAM-MD5"}), {}},
      {"LOGIN not offered but not checked",
       [](SmtpSession& t) { t.smtp.ValidateAuthLoginCapability = false; },
       ServerScript::Happy().ExtensionsAfterTls({"SIZE 1000"}),
       {"AUTH LOGIN", kUserB64, kPassB64}},
      {"235 to the user name",
       [](SmtpSession&) {},
       ServerScript::Happy().On("AUTH", ServerScript().Send("334 VXNlcm5hbWU6").ExpectPrefix("").Send("235 ok")),
       {"AUTH LOGIN", kUserB64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a session of its own, since both the script and the login state belong to one
    // connection.
    SmtpSession t;
    t.Start(c.script);
    c.setup(t);
    t.smtp.ConnectAndGreet();
    t.smtp.Deliver(t.message);
    std::vector<std::string> transcript = t.Transcript();
    // Guards the iterator arithmetic below, which needs at least four entries in front of the
    // mail.
    ASSERT_GE(transcript.size(), 5u);
    auto mail = std::find(transcript.begin(), transcript.end(), "MAIL FROM:<sender@example.org>");
    // The first four entries reach up to and including the second EHLO, so index 4 is where a
    // login begins. If MAIL FROM stands there already, the range is empty, which is what the first
    // three cases expect.
    EXPECT_EQ(std::vector<std::string>(transcript.begin() + 4, mail), c.login);
  }
}

TEST_F(SmtpTest, EhloRefusedFallsBackToHelo) {
  // The 500 reply refuses only the command, not the connection, so HELO follows on the same one
  // and with the same name.
  Start(ServerScript()
            .Send("220 hi")
            .Expect("EHLO client.test")
            .Send("500 5.5.1 What?")
            .Expect("HELO client.test")
            .Send("250 hello")
            .Expect("QUIT")
            .Send("221 bye"));
  smtp.ConnectAndGreet();
  EXPECT_THAT(smtp.ServerExtensions(), IsEmpty());
  // HELO announces no STARTTLS, so the required TLS stops the mail.
  EXPECT_EQ(MessageOf<EVqTLSClientTLSNotAvailable>([&] { smtp.Deliver(message); }),
            "SSL is not available on this server.");
  EXPECT_THAT(server->Problems(), IsEmpty());
}

TEST_F(SmtpTest, EhloReplyWithBlankLinesAndMixedCodes) {
  Start(ServerScript()
            .Send("220 hi")
            .ExpectPrefix("EHLO ")
            .Send("250-server greets you\r\n\r\n251-STARTTLS\r\n250 AUTH LOGIN PLAIN")
            .Expect("QUIT")
            .Send("221 bye"));
  smtp.ConnectAndGreet();
  // The first reply line is the server's greeting and does not count as an extension. Neither the
  // blank line nor the differing code 251 ends the reply; the client reads on to the line with a
  // blank after its code.
  EXPECT_THAT(smtp.ServerExtensions(), ElementsAre("STARTTLS", "AUTH LOGIN PLAIN"));
  EXPECT_EQ(smtp.LastReply().Summary(), "250 server greets you");
}

TEST_F(SmtpTest, RecipientsOfAllListsInOrderWithDuplicates) {
  Start(ServerScript::Happy());
  message.CCList.Add().Address = "two@example.org";
  message.BccList.Add().Address = "one@example.org";
  // The blanks around the address have to be gone in MAIL FROM, since it is written between angle
  // brackets.
  message.Sender.Address = "  bounce@example.org ";
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  std::vector<std::string> transcript = Transcript();
  auto mail = std::find(transcript.begin(), transcript.end(), "MAIL FROM:<bounce@example.org>");
  ASSERT_NE(mail, transcript.end());
  // The message already has one@ as its recipient, so the order is To, CC, BCC. The repeated
  // address is announced again rather than merged.
  EXPECT_THAT(std::vector<std::string>(mail + 1, mail + 4),
              ElementsAre("RCPT TO:<one@example.org>", "RCPT TO:<two@example.org>", "RCPT TO:<one@example.org>"));
}

TEST_F(SmtpTest, MailAgentSetsOrRemovesTheXMailerHeader) {
  Start(ServerScript::Happy());
  message.ExtraHeaders.SetHeaderValue("X-Mailer", "old");
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  // Deliver changes the caller's message, not just the text it sends: with an empty MailAgent the
  // old header is removed from ExtraHeaders for good.
  EXPECT_EQ(message.ExtraHeaders.FindHeader("X-Mailer"), -1);
  smtp.MailAgent = "Velquint test";
  smtp.Deliver(message);
  EXPECT_EQ(message.ExtraHeaders.GetHeaderValue("X-Mailer"), "Velquint test");
  smtp.QuitAndClose();
  ASSERT_TRUE(server->WaitForSessions(1));
  ASSERT_EQ(server->Messages().size(), 2u);
  EXPECT_THAT(server->Messages()[0], ::testing::Not(HasSubstr("X-Mailer")));
  EXPECT_THAT(server->Messages()[1], HasSubstr("X-Mailer: Velquint test\r\n"));
}

TEST_F(SmtpTest, FailedRecipientHandlerDecidesWhetherToGoOn) {
  // The number picks the second RCPT only; the first and third get the usual reply.
  Start(ServerScript::Happy().On("RCPT", 2, ServerScript().Send("550 5.1.1 no such user")));
  AddTo("two@example.org");
  AddTo("three@example.org");
  std::vector<std::string> refused;
  smtp.OnFailedRecipient = [&](TVqComponent*, const std::string& address, const std::string& code,
                               const std::string& text, bool& continueSending) {
    refused.push_back(address + " " + code + " " + text);
    // The flag is true on entry, so a handler that leaves it alone lets the mail go to the
    // remaining recipients.
    EXPECT_TRUE(continueSending);
  };
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  EXPECT_THAT(refused, ElementsAre("two@example.org 550 no such user\r\n"));
  std::vector<std::string> transcript = Transcript();
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "RCPT TO:<three@example.org>"), 1);
  EXPECT_EQ(server->Messages().size(), 1u);
}

TEST_F(SmtpTest, UtfEightCredentialsGoAsTheirBytes) {
  Start(ServerScript::Happy());
  smtp.Username = "j\xC3\xBCrgen";  // "jürgen"
  smtp.ConnectAndGreet();
  smtp.Deliver(message);
  std::vector<std::string> transcript = Transcript();
  // Entry 5 follows AUTH LOGIN and is the user name in Base64. The two-byte UTF-8 form of "ü"
  // makes seven bytes, hence twelve characters ending in "=="; with a single byte for it there
  // would be six bytes and eight characters.
  EXPECT_EQ(transcript.at(5), "asO8cmdlbg==");
}

}  // namespace
