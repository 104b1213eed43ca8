/*
 * Runs the scripted SMTP server against PeerClient over real loopback connections. Each test
 * builds a ServerScript, starts a server with it and plays the client's part, checking the replies
 * as they come. The server's own record, made up of transcript, messages and problems, is mostly
 * read after WaitForSessions, when the session has ended and the record is complete. The tests
 * cover ordinary mails, overridden answers, injected faults, time-outs, certificates and the exact
 * end of a mail's body.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/peers/PeerClient.h"
#include "tests/support/ScriptedServer.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

TEST(ScriptedServerTest, WillingServerTakesAMailOverVerifiedStartTls) {
  ScriptedServer server(ServerScript::Happy());
  PeerClient client(server.Port());
  EXPECT_THAT(client.Secure(), HasSubstr("250 AUTH PLAIN LOGIN CRAM-MD5"));
  EXPECT_THAT(client.Command("AUTH PLAIN AHVzZXIAcGFzcw=="), StartsWith("235 "));
  EXPECT_THAT(client.Command("MAIL FROM:<a@example.org>"), StartsWith("250 "));
  EXPECT_THAT(client.Command("RCPT TO:<b@example.org>"), StartsWith("250 "));
  EXPECT_THAT(client.Command("DATA"), StartsWith("354 "));
  client.Write("Subject: x\r\n\r\n..dot\r\nend\r\n.\r\n");
  EXPECT_THAT(client.ReadReply(), StartsWith("250 "));
  EXPECT_THAT(client.Command("QUIT"), StartsWith("221 "));

  ASSERT_TRUE(server.WaitForSessions(1));
  // The transcript holds the command lines and a marker for the handshake, but not the lines of
  // the mail.
  EXPECT_THAT(server.Transcript(), ElementsAre("EHLO client.test", "STARTTLS", ScriptedServer::kTlsStarted,
                                               "EHLO client.test", "AUTH PLAIN AHVzZXIAcGFzcw==",
                                               "MAIL FROM:<a@example.org>", "RCPT TO:<b@example.org>", "DATA", "QUIT"));
  // The body is kept as it was sent: the doubled dot stays, and only the terminating ".\r\n" is
  // missing.
  EXPECT_THAT(server.Messages(), ElementsAre("Subject: x\r\n\r\n..dot\r\nend\r\n"));
  EXPECT_THAT(server.Problems(), IsEmpty());
}

TEST(ScriptedServerTest, WillingServerRunsEachAuthExchange) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> replies;
  };
  // Each line is answered by the reply at the same index. A 334 asks for the next step, so AUTH
  // LOGIN takes three lines, or two when the user name comes with the command; "*" cancels the
  // exchange.
  const Case cases[] = {
      {{"AUTH PLAIN", "AHUAcA=="}, {"334 ", "235 2.7.0 Authentication successful"}},
      {{"AUTH LOGIN", "dQ==", "cA=="}, {"334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 2.7.0 Authentication successful"}},
      {{"AUTH LOGIN dQ==", "cA=="}, {"334 UGFzc3dvcmQ6", "235 2.7.0 Authentication successful"}},
      {{"AUTH CRAM-MD5", "dSBhYmM="},
       {"334 PDE4OTYuNjk3MTcwOTUyQGxvY2FsaG9zdD4=", "235 2.7.0 Authentication successful"}},
      {{"AUTH LOGIN", "*"}, {"334 VXNlcm5hbWU6", "501 5.7.0 Authentication cancelled"}},
      {{"AUTH DIGEST-MD5"}, {"504 5.5.4 Unrecognized authentication type"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    // This script sends no greeting, so the first reply already belongs to the first AUTH line.
    ScriptedServer server(ServerScript().Respond());
    PeerClient client(server.Port());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(client.Command(c.lines[i]), c.replies[i]);
  }
}

TEST(ScriptedServerTest, OverridesReplaceTheAnswerToOneUseOfACommand) {
  // The override for the second RCPT leaves the first and third with the usual answer. It is given
  // as "rcpt" and still matches the upper-case command.
  ScriptedServer server(ServerScript::Happy()
                            .ExtensionsBeforeTls({"SIZE 1000"})
                            .On("rcpt", 2, ServerScript().Send("550 5.1.1 No such user"))
                            .On("DATA", ServerScript().Send("554 5.7.1 Refused")));
  PeerClient client(server.Port());
  // The greeting has to be read first, or each later Command would return the reply to the one
  // before.
  client.ReadReply();
  EXPECT_EQ(client.Command("EHLO x"), "250-localhost\r\n250 SIZE 1000");
  EXPECT_THAT(client.Command("RCPT TO:<1@x>"), StartsWith("250 "));
  EXPECT_EQ(client.Command("RCPT TO:<2@x>"), "550 5.1.1 No such user");
  EXPECT_THAT(client.Command("RCPT TO:<3@x>"), StartsWith("250 "));
  EXPECT_EQ(client.Command("DATA"), "554 5.7.1 Refused");
  EXPECT_THAT(client.Command("RSET"), StartsWith("250 "));
}

TEST(ScriptedServerTest, ReportsAClientThatLeavesTheScript) {
  ScriptedServer server(ServerScript().Send("220 hi").Expect("EHLO a").Send("250 ok").Expect("QUIT").Send("221 bye"));
  PeerClient client(server.Port());
  client.ReadReply();
  client.Command("EHLO a");
  client.Write("RSET\r\n");
  EXPECT_EQ(client.ReadToEnd(), "");  // the server hangs up instead of answering
  ASSERT_TRUE(server.WaitForSessions(1));
  // The line that broke the script is recorded too, so the transcript shows what the client really
  // sent.
  EXPECT_THAT(server.Transcript(), ElementsAre("EHLO a", "RSET"));
  EXPECT_THAT(server.Problems(), ElementsAre("connection 0: expected \"QUIT\", received \"RSET\""));
}

TEST(ScriptedServerTest, FaultsReachTheClient) {
  {
    ScriptedServer server(ServerScript().Send("220 hi").Inject(ServerFault::Close));
    // The server closes in an orderly way after its greeting, so the client gets the full line and
    // then a plain end, unlike the reset below.
    PeerClient client(server.Port());
    EXPECT_EQ(client.ReadToEnd(), "220 hi\r\n");
    EXPECT_EQ(client.LastEnd(), PeerClient::End::Closed);
  }
  {
    ScriptedServer server(ServerScript().Inject(ServerFault::Reset));
    PeerClient client(server.Port());
    EXPECT_EQ(client.ReadToEnd(), "");
    EXPECT_EQ(client.LastEnd(), PeerClient::End::Reset);
  }
  {
    ScriptedServer server(ServerScript().Inject(ServerFault::Garbage));
    // The connection stays open after the garbage, so ReadToEnd returns only at the time-out; 300
    // ms keeps that wait short.
    PeerClient client(server.Port(), 300ms);
    const std::string garbage = client.ReadToEnd();
    EXPECT_EQ(garbage.size(), 514u);
    EXPECT_NE(garbage.find('\0'), std::string::npos);
    EXPECT_TRUE(garbage.ends_with("\r\n"));
    EXPECT_EQ(client.LastEnd(), PeerClient::End::TimedOut);
  }
  {
    ScriptedServer server(ServerScript().Inject(ServerFault::HugeLine));
    PeerClient client(server.Port());
    const std::string line = client.ReadLine();
    // The line has 2^20 characters without its CRLF, many times ReadLine's chunk of 65536 bytes,
    // so it has to be put together from many reads.
    EXPECT_EQ(line.size(), 1u << 20);
    EXPECT_THAT(line, StartsWith("250 xxx"));
  }
}

TEST(ScriptedServerTest, StallEndsWhenTheClientHangsUp) {
  ScriptedServer server(ServerScript().Inject(ServerFault::Stall).Send("220 too late"));
  {
    // The client gives up after 200 ms, and its destructor closes the connection at the end of
    // this block. Only then can the stalled session end, which must happen within the two seconds
    // below.
    PeerClient client(server.Port(), 200ms);
    EXPECT_EQ(client.ReadReply(), "");
    EXPECT_EQ(client.LastEnd(), PeerClient::End::TimedOut);
  }
  EXPECT_TRUE(server.WaitForSessions(1, 2s));
}

TEST(ScriptedServerTest, GivesUpOnASilentClientAndStopsWhenDestroyed) {
  // The 200 ms are the server's patience with a client that sends nothing. The server is held by
  // pointer so that the test can choose the moment of its destruction.
  auto server = std::make_unique<ScriptedServer>(ServerScript().Expect("EHLO a").Stall(), 200ms);
  PeerClient silent(server->Port());
  ASSERT_TRUE(server->WaitForSessions(1, 2s));
  EXPECT_THAT(server->Transcript(), ElementsAre(ScriptedServer::kTimedOut));
  EXPECT_THAT(server->Problems(), ElementsAre(HasSubstr("expected \"EHLO a\", but the connection ended")));

  // The next connection stalls for a minute; the destructor must not wait for it.
  PeerClient stalled(server->Port());
  while (server->SessionCount() < 2) std::this_thread::sleep_for(10ms);
  // Meets the script's Expect, so that the session goes on to the stall instead of ending by the
  // 200 ms time-out.
  stalled.Write("EHLO a\r\n");
  const auto start = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ScriptedServerTest, CertificateOfTheHandshakeIsTheScriptsChoice) {
  const TestPki& pki = TestPki::Get();
  struct Case {
    TestCertificate certificate;
    std::string host;
    std::string error;
  };
  // An empty error stands for a successful handshake; the others are OpenSSL's texts for the
  // failed verification. The first case connects by IP address and so takes the client's other way
  // of checking the name.
  const Case cases[] = {
      {pki.Server(), "127.0.0.1", ""},
      {pki.Expired(), "localhost", "certificate has expired"},
      {pki.SelfSigned(), "localhost", "self-signed certificate"},
      {pki.OtherName(), "localhost", "hostname mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.certificate.certFile);
    ScriptedServer server(ServerScript().Expect("STARTTLS").Send("220 go").StartTls(c.certificate).Expect("QUIT"));
    PeerClient client(server.Port());
    EXPECT_EQ(client.Command("STARTTLS"), "220 go");
    // After a success the client sends the QUIT that the script expects; after a failure it hangs
    // up, so that the session ends in both cases.
    EXPECT_EQ(client.StartTls(c.host), c.error);
    if (c.error.empty())
      client.Write("QUIT\r\n");
    else
      client.CloseNow();
    ASSERT_TRUE(server.WaitForSessions(1));
    // Entry 0 of the transcript is the STARTTLS command, so the outcome of the handshake is entry
    // 1.
    const char* marker = c.error.empty() ? ScriptedServer::kTlsStarted : ScriptedServer::kTlsFailed;
    EXPECT_EQ(server.Transcript().at(1), marker);
  }
}

TEST(ScriptedServerTest, CertificateThatCannotBeLoadedIsReportedNotFatal) {
  ScriptedServer server(ServerScript().StartTls({"/nonexistent/server.crt", "/nonexistent/server.key"}));
  PeerClient client(server.Port());
  // Without a certificate from the server the client has nothing to verify, so it reports the
  // general failure. The cause appears only among the server's problems.
  EXPECT_EQ(client.StartTls(), "handshake failed");
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_THAT(server.Problems(), ElementsAre(HasSubstr("cannot load the certificate /nonexistent/server.crt")));
}

TEST(ScriptedServerTest, BodyEndsExactlyWhereverTheTerminatorIsSplit) {
  const std::string body = "line\r\n";
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "discarded" : "kept");
    ScriptedServer server(ServerScript().Respond().DiscardData(discard));
    PeerClient client(server.Port());
    const std::string stream = body + ".\r\n";
    // The stream "line\r\n.\r\n" has 9 bytes and the first split is at 4, so the splits run from 4
    // to 8. The first sends "line" alone, the last holds back only the final line feed.
    const std::size_t firstSplit = body.size() - 2;  // from the CRLF before "." to the last LF
    for (std::size_t split = firstSplit; split < stream.size(); ++split) {
      // All splits share one connection, so a body ended too early or too late would also upset
      // the commands that follow.
      EXPECT_THAT(client.Command("DATA"), StartsWith("354 "));
      client.Write(stream.substr(0, split));
      std::this_thread::sleep_for(20ms);  // lets the server read the first part alone
      client.Write(stream.substr(split));
      EXPECT_THAT(client.ReadReply(), StartsWith("250 "));
    }
    client.Command("QUIT");
    ASSERT_TRUE(server.WaitForSessions(1));
    // One mail for each split: 9 - 4 = 5. In discard mode that makes 5 * 6 = 30 bytes, as the
    // terminator is not counted.
    const std::size_t mails = stream.size() - firstSplit;
    if (discard)
      EXPECT_EQ(server.DiscardedBytes(), mails * body.size());
    else
      EXPECT_EQ(server.Messages(), std::vector<std::string>(mails, body));
  }
}

TEST(ScriptedServerTest, DiscardModeCountsBodiesOfSuccessiveConnections) {
  ScriptedServer server(ServerScript::Happy().DiscardData());
  // 300000 letters and 6 more bytes make 300006. The line ".." must not end the mail, and both its
  // dots count.
  const std::string body = std::string(300000, 'a') + "\r\n..\r\n";
  for (int connection = 0; connection < 2; ++connection) {
    PeerClient client(server.Port());
    ASSERT_THAT(client.Secure(), StartsWith("250"));
    for (int mail = 0; mail < 2; ++mail) {
      EXPECT_THAT(client.Command("DATA"), StartsWith("354 "));
      client.Write(body);
      client.Write(".\r\n");
      EXPECT_THAT(client.ReadReply(), StartsWith("250 "));
    }
    EXPECT_THAT(client.Command("QUIT"), StartsWith("221 "));
  }
  ASSERT_TRUE(server.WaitForSessions(2));
  // The counts run on across connections: two connections with two mails each give 4 messages and
  // 4 * 300006 = 1200024 bytes, while no body is kept.
  EXPECT_EQ(server.DiscardedMessages(), 4u);
  EXPECT_EQ(server.DiscardedBytes(), 4 * body.size());
  EXPECT_THAT(server.Messages(), IsEmpty());
  EXPECT_EQ(server.Transcript(1).back(), "QUIT");
}

}  // namespace
