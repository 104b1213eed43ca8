// Every way the dialogue can fail: the exception, its message, and what reached the server.
#include <filesystem>
#include <fstream>
#include <thread>

#include "smtp/connection/VqIOHandlerSocket.h"
#include "smtp/connection/VqSocketError.h"
#include "tests/smtp/SmtpTestClient.h"

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Makes the dialogue fail at one point after another, from the host and port to QUIT, and checks
// the exception, the close events and the lines the server recorded. MessageOf runs a call that
// must throw the named type and returns its text. After the greeting, a plain refusal leaves a
// dialogue that can still end with QUIT, while a failed handshake or a lost connection is closed
// without one. Tests with several cases build an SmtpSession for each, so that no connection state
// carries over.
constexpr const char* kNoGreeting =
    "Der Server hat nicht geantwortet. Vermutlich erwartet er TLS vom ersten Byte an: bitte im Account unter "
    "Verschlüsselung „SSL/TLS“ wählen (üblich bei Port 465).";

TEST_F(SmtpTest, ConnectRefusals) {
  Start(ServerScript::Happy());
  smtp.SetHost("");
  EXPECT_EQ(MessageOf<EVqHostRequired>([&] { smtp.ConnectAndGreet(); }), "A Host is required");
  smtp.SetHost("127.0.0.1");
  // The last two values would turn into 0 and 25 if they were cut to 16 bits. The range has to be
  // checked on the full number, or 65561 would connect to port 25.
  for (int port : {0, -1, 65536, 65536 + 25}) {
    smtp.SetPort(port);
    EXPECT_EQ(MessageOf<EVqPortRequired>([&] { smtp.ConnectAndGreet(); }), "A Port is required") << port;
  }
  smtp.SetPort(server->Port());
  // The refusals above left the client usable: with a valid host and port the same object
  // connects.
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqAlreadyConnected>([&] { smtp.ConnectAndGreet(); }), "Already connected.");
  // The refused second call must neither open another connection nor report one, so the count
  // stays at one.
  EXPECT_EQ(Count("OnConnected"), 1);
}

TEST_F(SmtpTest, GreetingFailuresCloseWithoutQuit) {
  struct Case {
    const char* name;
    ServerScript script;
    std::string message;
    bool peerClosed = false;  // then the handler closed itself, without close events
  };
  // The stalls hold the server's end open for two seconds, so it is the client that closes in
  // those cases. For "hello world" the message quotes the first four characters, where the three
  // digits and their separator should be.
  const Case cases[] = {
      {"greeting refused", ServerScript().Send("554 5.3.2 go away").Stall(std::chrono::seconds(2)), "go away\r\n"},
      {"closed before greeting", ServerScript().Close(), "Connection Closed Gracefully.", true},
      // Without a greeting the likeliest cause is a port that waits for TLS from the first byte.
      {"silent server", ServerScript().Stall(std::chrono::seconds(2)), kNoGreeting},
      {"no reply code", ServerScript().Send("hello world\r\n220 ok").Stall(std::chrono::seconds(2)),
       "Reply Code is not valid: hell"},
      {"line too long", ServerScript().SendLongLine(16384, "220 ").Stall(std::chrono::seconds(2)),
       "Max line length exceeded."},
      {"HELO refused",
       ServerScript()
           .Send("220 hi")
           .ExpectPrefix("EHLO")
           .Send("502 no")
           .ExpectPrefix("HELO")
           .Send("550 not you")
           .Stall(std::chrono::seconds(2)),
       "not you\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpSession t;
    // The read time-out of 500 ms is shorter than the two-second stall, so the silent server runs
    // into the client's limit and not into a close by the server.
    t.Start(c.script, 500);
    // The cases throw different types, so the common base is caught and the text tells them apart.
    EXPECT_EQ(t.MessageOf<EVqException>([&] { t.smtp.ConnectAndGreet(); }), c.message);
    EXPECT_FALSE(t.smtp.IOHandler()->Opened());
    EXPECT_EQ(t.Count("OnDisconnected"), c.peerClosed ? 0 : 1);
    EXPECT_THAT(t.Transcript(), Not(Contains("QUIT")));
  }
}

// The server stays silent far longer than the read time-out (until the client hangs up), so
// the message alone shows that the client gave up by itself; how soon is not checked, a
// loaded machine may be slow.
TEST_F(SmtpTest, SilentServerTimesOutAfterReadTimeout) {
  Start(ServerScript().Stall(), 400);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageOf<EVqReadTimeout>([&] { smtp.ConnectAndGreet(); }), kNoGreeting);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Only the lower bound is checked. The clock starts before the connect, so the measured time
  // includes the connect and cannot be shorter than the time-out itself.
  EXPECT_GE(elapsed, std::chrono::milliseconds(400));
}

TEST_F(SmtpTest, NoStartTlsOfferedSendsOnlyQuit) {
  Start(ServerScript::Happy().ExtensionsBeforeTls({"AUTH LOGIN"}));
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqTLSClientTLSNotAvailable>([&] { smtp.Deliver(message); }),
            "SSL is not available on this server.");
  // Counted before Transcript is called, which shows that Deliver closed the connection itself.
  EXPECT_EQ(Count("OnDisconnected"), 1);
  EXPECT_THAT(Transcript(), ElementsAre("EHLO client.test", "QUIT"));
  EXPECT_EQ(Count("OnDisconnected"), 1);  // the caller's close found it closed
}

TEST_F(SmtpTest, OptionalTlsGoesOnOnlyIfTheHandlerAgrees) {
  for (bool agree : {true, false}) {
    SmtpSession t;
    t.Start(ServerScript::Happy().ExtensionsBeforeTls({"AUTH LOGIN"}));
    t.smtp.SetUseTLS(utUseExplicitTLS);
    t.smtp.OnTLSNotAvailable = [&](TVqComponent*, bool& continueWithoutTLS) {
      // The flag comes in as true, so a handler that does nothing agrees to go on unencrypted;
      // refusing takes an explicit false.
      EXPECT_TRUE(continueWithoutTLS);
      continueWithoutTLS = agree;
    };
    t.smtp.ConnectAndGreet();
    if (agree) {
      t.smtp.Deliver(t.message);
    } else {
      t.MessageOf<EVqTLSClientTLSNotAvailable>([&] { t.smtp.Deliver(t.message); });
    }
    // With optional TLS the handler's answer alone decides between one delivered mail and none.
    EXPECT_EQ(t.server->Messages().size(), agree ? 1u : 0u);
    t.Transcript();
  }
}

TEST_F(SmtpTest, StartTlsRefusedSendsQuit) {
  Start(ServerScript::Happy().On("STARTTLS", ServerScript().Send("454 4.7.0 TLS not available")));
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqTLSClientTLSNegCmdFailed>([&] { smtp.Deliver(message); }),
            "Start SSL negotiation command failed.");
  // The refusal came as a regular reply on the unencrypted connection, so the dialogue is still in
  // step and QUIT can follow.
  EXPECT_THAT(Transcript(), ElementsAre("EHLO client.test", "STARTTLS", "QUIT"));
}

TEST_F(SmtpTest, UntrustedCertificatesFailTheHandshakeAndNothingFollows) {
  const TestPki& pki = TestPki::Get();
  // One certificate without a trusted issuer, one past its validity and one for another name:
  // three separate checks of the verification, any of which must stop the mail.
  for (const TestCertificate& certificate : {pki.SelfSigned(), pki.Expired(), pki.OtherName()}) {
    SCOPED_TRACE(certificate.certFile);
    SmtpSession t;
    t.Start(ServerScript::Happy().TlsCertificate(certificate));
    t.smtp.ConnectAndGreet();
    // The text has two parts: a fixed first line and, after the line break, the reason given by
    // the TLS library.
    EXPECT_THAT(t.MessageOf<EVqTLSClientTLSHandShakeFailed>([&] { t.smtp.Deliver(t.message); }),
                AllOf(StartsWith("SSL negotiation failed.\r\n"), HasSubstr("certificate verify failed")));
    EXPECT_THAT(t.events, Contains("OnDisconnected"));
    std::vector<std::string> transcript = t.Transcript();
    ASSERT_GE(transcript.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(transcript.begin(), transcript.begin() + 3),
                ElementsAre("EHLO client.test", "STARTTLS", ScriptedServer::kTlsFailed));
    // Nothing may follow the failed handshake, not even QUIT: at that point neither plain text nor
    // encrypted data would be in step with the server.
    EXPECT_EQ(transcript.size(), 3u);
  }
}

TEST_F(SmtpTest, BytesAheadOfTheHandshakeAreRefused) {
  // SendRaw delivers both replies together, so the 250 line may already have been read when the
  // client is about to start TLS. Kept in the buffer, it would pass for an answer received inside
  // the encrypted connection.
  Start(ServerScript()
            .Send("220 hi")
            .ExpectPrefix("EHLO")
            .Send("250-hi\r\n250 STARTTLS")
            .Expect("STARTTLS")
            .SendRaw("220 go ahead\r\n250 injected\r\n")
            .Stall(std::chrono::seconds(2)));
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqTLSClientTLSHandShakeFailed>([&] { smtp.Deliver(message); }), "SSL negotiation failed.");
  // The third entry is the client's close and not a failed handshake: the client gave up before it
  // started TLS.
  EXPECT_THAT(Transcript(), ElementsAre("EHLO client.test", "STARTTLS", ScriptedServer::kClientClosed));
}

TEST_F(SmtpTest, RefusedRepliesOfTheTransaction) {
  struct Case {
    const char* name;
    ServerScript script;
    std::string message;
    int code;
    std::string enhanced;
    // RSET is due only once MAIL FROM has been accepted. A refused login or sender leaves no
    // transaction to clear, so those two cases expect none.
    bool reset;     // RSET follows
    bool allTried;  // every recipient was announced
  };
  // The server's line is split in three: "550 5.1.1 no such user" gives the code 550, the enhanced
  // code "5.1.1" and the text "no such user" with its line end. The recipient case refuses the
  // second of three addresses; without a handler the client stops there and never announces the
  // third.
  const Case cases[] = {
      {"AUTH LOGIN refused", ServerScript::Happy().On("AUTH", ServerScript().Send("535 5.7.8 bad credentials")),
       "bad credentials\r\n", 535, "5.7.8", false, false},
      {"MAIL FROM refused", ServerScript::Happy().On("MAIL", ServerScript().Send("553 5.1.8 bad sender")),
       "bad sender\r\n", 553, "5.1.8", false, false},
      {"recipient refused", ServerScript::Happy().On("RCPT", 2, ServerScript().Send("550 5.1.1 no such user")),
       "no such user\r\n", 550, "5.1.1", true, false},
      {"DATA refused", ServerScript::Happy().On("DATA", ServerScript().Send("554 5.5.1 no valid recipients")),
       "no valid recipients\r\n", 554, "5.5.1", true, true},
      {"final reply refused",
       ServerScript::Happy().On("DATA", ServerScript().Send("354 go").ReceiveData().Send("552 4.3.1 too big")),
       "too big\r\n", 552, "4.3.1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpSession t;
    t.Start(c.script);
    t.AddTo("two@example.org");
    t.AddTo("three@example.org");
    t.smtp.ConnectAndGreet();
    // MessageOf returns only the text, so the exception is caught here to read its two codes as
    // well.
    try {
      t.smtp.Deliver(t.message);
      ADD_FAILURE() << "no exception";
    } catch (const EVqSMTPReplyError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.ReplyCode(), c.code);
      EXPECT_EQ(e.EnhancedCode().ReplyAsStr(), c.enhanced);
    }
    EXPECT_TRUE(t.smtp.Connected());  // the dialogue is intact
    std::vector<std::string> transcript = t.Transcript();
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "RSET"), c.reset ? 1 : 0);
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "RCPT TO:<three@example.org>"), c.allTried ? 1 : 0);
    // Transcript closes the connection in the regular way, so QUIT comes last, behind the RSET if
    // there was one.
    EXPECT_EQ(transcript.back(), "QUIT");
  }
}

TEST_F(SmtpTest, WorkEndsBeforeTheFinalReplyIsKnown) {
  Start(ServerScript::Happy().On("DATA", ServerScript().Send("354 go").ReceiveData().Send("554 no")));
  smtp.ConnectAndGreet();
  MessageOf<EVqSMTPReplyError>([&] { smtp.Deliver(message); });
  EXPECT_EQ(Count("WorkBegin 1 0"), 1);
  // The work events enclose the writing of the message, not its acceptance. WorkEnd arrives
  // although the server then answers 554, so a listener must not take it as success.
  EXPECT_EQ(Count("WorkEnd 1"), 1);
}

TEST_F(SmtpTest, NoRecipientsLetsTheServerRefuseData) {
  Start(ServerScript::Happy().On("DATA", ServerScript().Send("554 5.5.1 no valid recipients")));
  message.Recipients.Clear();
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqSMTPReplyError>([&] { smtp.Deliver(message); }), "no valid recipients\r\n");
  std::vector<std::string> transcript = Transcript();
  auto mail = std::find(transcript.begin(), transcript.end(), "MAIL FROM:<sender@example.org>");
  ASSERT_NE(mail, transcript.end());
  // The client does not refuse an empty recipient list itself: DATA follows MAIL FROM directly and
  // the server's answer decides. The accepted MAIL FROM still has to be cleared with RSET.
  EXPECT_THAT(std::vector<std::string>(mail + 1, transcript.end()), ElementsAre("DATA", "RSET", "QUIT"));
}

TEST_F(SmtpTest, AllRecipientsRefusedEvenWithAHandler) {
  // Without a number the reply applies to each RCPT, so no address is accepted.
  Start(ServerScript::Happy().On("RCPT", ServerScript().Send("550 5.1.1 nobody")));
  AddTo("two@example.org");
  int asked = 0;
  smtp.OnFailedRecipient = [&](TVqComponent*, const std::string&, const std::string&, const std::string&, bool&) {
    ++asked;
  };
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqSMTPReplyError>([&] { smtp.Deliver(message); }), "nobody\r\n");
  // The handler leaves the flag at true, so both addresses are tried. With none accepted, Deliver
  // still throws the server's refusal instead of going on to DATA.
  EXPECT_EQ(asked, 2);
  EXPECT_THAT(Transcript(), Contains("RSET"));
}

TEST_F(SmtpTest, ServerClosingBeforeTheFinalReplyEndsWithoutQuit) {
  Start(ServerScript::Happy().On("DATA", ServerScript().Send("354 go").ReceiveData().Close()));
  smtp.ConnectAndGreet();
  EXPECT_EQ(MessageOf<EVqConnClosedGracefully>([&] { smtp.Deliver(message); }), "Connection Closed Gracefully.");
  // The message was written in full before the server closed, so the work has ended even though
  // its fate is unknown.
  EXPECT_EQ(Count("WorkEnd 1"), 1);
  EXPECT_FALSE(smtp.Connected());
  EXPECT_THAT(Transcript(), Not(Contains("QUIT")));
}

TEST_F(SmtpTest, ServerClosingWhileTheMessageIsWrittenEndsWithoutQuit) {
  Start(ServerScript::Happy().On("DATA", ServerScript().Send("354 go").ReadSome(10).Close()));
  // 20000 lines of 70 characters plus line ends make about 1.4 MB, while the server reads only a
  // little and closes. The connection is therefore lost during the write and not while waiting for
  // the final reply.
  message.Body.assign(20000, std::string(70, 'x'));  // more than the socket buffers take
  smtp.ConnectAndGreet();
  try {
    smtp.Deliver(message);
    ADD_FAILURE() << "no exception";
  } catch (const EVqSocketError& e) {
    // Timing decides how the loss shows: as a socket error with the Winsock number for an aborted,
    // reset or shut down connection, or as an orderly close. Both count as correct.
    EXPECT_THAT(e.LastError(), ::testing::AnyOf(10053, 10054, 10058));
  } catch (const EVqConnClosedGracefully&) {
  }
  // WorkEnd has to come even when the write throws, or a listener would wait for the end of a
  // WorkBegin it has seen.
  EXPECT_EQ(Count("WorkEnd 1"), 1);
  EXPECT_FALSE(smtp.IOHandler()->Opened());
  EXPECT_THAT(Transcript(), Not(Contains("QUIT")));
}

// The attachment is read and encoded on a second thread: a connection lost in the middle
// of it ends that too, on the single-mail path and on a kept connection.
TEST_F(SmtpTest, ServerClosingWhileAnAttachmentIsWrittenEndsWithoutHanging) {
  const std::string path = std::string(VQ_BINARY_DIR) + "/test-output/smtp-lost-attachment.bin";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is destroyed at the end of this statement, so the file is complete and
  // closed before the attachment is read. At 8 MiB it is far larger than the 100000 bytes the
  // server takes, so plenty is left to encode when the connection breaks.
  std::ofstream(path, std::ios::binary) << std::string(8 * 1024 * 1024, 'a');
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept connection" : "single mail");
    SmtpSession t;
    t.Start(ServerScript::Happy().On("DATA", ServerScript().Send("354 go").ReadSome(100000).Close()));
    t.message.Parts.Add<TVqAttachmentFile>(path);
    if (kept) {
      t.smtp.OpenSession();
      // On a kept connection the loss is returned as an outcome instead of thrown. EndSent is
      // false because the break came in the middle of the attachment, before the end of the
      // message was written.
      const TVqMailOutcome outcome = t.smtp.SendMail(t.message, EnvelopeOf(t.message), 0);
      EXPECT_EQ(outcome.result, TVqMailResult::LostBeforeEnd);
      EXPECT_FALSE(outcome.EndSent);
    } else {
      t.smtp.ConnectAndGreet();
      EXPECT_THROW(t.smtp.Deliver(t.message), std::exception);
    }
    EXPECT_FALSE(t.smtp.IOHandler()->Opened());
    EXPECT_THAT(t.Transcript(), Not(Contains("QUIT")));
  }
}

// A cancel shuts the socket down from another thread while the client waits in a write of
// the attachment (the server stopped reading): the send ends, and the encoding thread with it.
TEST_F(SmtpTest, CancelWhileAnAttachmentIsWrittenEndsTheSend) {
  const std::string path = std::string(VQ_BINARY_DIR) + "/test-output/smtp-cancelled-attachment.bin";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(16 * 1024 * 1024, 'c');
  // After 100000 bytes the server stops reading but keeps the connection open for eight seconds.
  // The socket buffers fill up and the client's write blocks; with 16 MiB to send it cannot finish
  // first.
  Start(ServerScript::Happy().On(
      "DATA", ServerScript().Send("354 go").ReadSome(100000).Stall(std::chrono::seconds(8)).Close()));
  message.Parts.Add<TVqAttachmentFile>(path);
  smtp.ConnectAndGreet();
  std::thread cancel([this] {
    // Half a second gives the client time to get stuck in the write, and is well below the eight
    // seconds after which the server would close by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    dynamic_cast<TVqIOHandlerSocket&>(*smtp.IOHandler()).Socket().Shutdown();
  });
  EXPECT_THROW(smtp.Deliver(message), std::exception);
  // The thread uses the client's socket and must end before the client does; destroying a
  // std::thread that was not joined would also terminate the program. EXPECT_THROW catches the
  // exception, so this line is reached.
  cancel.join();
  EXPECT_EQ(Count("WorkEnd 1"), 1);
  EXPECT_FALSE(smtp.IOHandler()->Opened());
}

TEST_F(SmtpTest, QuitTimingOutStillCloses) {
  // The time-out of 300 ms ends the wait for the reply to QUIT long before the two-second stall is
  // over.
  Start(ServerScript::Happy().On("QUIT", ServerScript().Stall(std::chrono::seconds(2))), 300);
  smtp.ConnectAndGreet();
  // Drops the events of the connect, so that the comparison below sees only those of the close.
  events.clear();
  smtp.QuitAndClose();
  // The missing reply does not reach the caller as an exception, and the close events come in the
  // usual order.
  EXPECT_THAT(events, ElementsAre("Disconnecting.", "OnDisconnected", "Disconnected."));
  smtp.QuitAndClose();
  // A second call on the closed connection does nothing, so callers may close without asking
  // first.
  EXPECT_EQ(Count("OnDisconnected"), 1);
}

TEST_F(SmtpTest, UnsafeEnvelopeAddressesFailBeforeMailFrom) {
  // The address with the zero byte needs its length of 5 spelled out, because a plain literal
  // would end after "a". Line breaks and angle brackets would end or distort the address inside
  // the command, and the last one has a character outside ASCII.
  for (std::string address : {std::string("a@b\r\nRCPT TO:<evil@x>"), std::string("a@b\nx"), std::string("a\0b@x", 5),
                              std::string("a>b@x"), std::string("<a@b"), std::string("j\xC3\xBCrgen@example.org")}) {
    // A bad recipient has to fail as early as a bad sender. Recipients are announced after MAIL
    // FROM, so the addresses must be checked before the transaction starts.
    for (bool asSender : {true, false}) {
      SmtpSession t;
      t.Start(ServerScript::Happy());
      if (asSender)
        t.message.Sender.Address = address;
      else
        t.AddTo(address);
      t.smtp.ConnectAndGreet();
      t.MessageOf<EVqSMTPInvalidAddress>([&] { t.smtp.Deliver(t.message); });
      EXPECT_THAT(t.Transcript(), Not(Contains(::testing::StartsWith("MAIL"))));
    }
  }
}

TEST_F(SmtpTest, CommandWithLineBreakIsNotWritten) {
  Start(ServerScript::Happy());
  // HeloName becomes part of the EHLO line, where the line break would turn one command into two.
  smtp.HeloName = "host\r\nMAIL FROM:<x@y>";
  MessageOf<EVqCommandLineBreak>([&] { smtp.ConnectAndGreet(); });
  // The client's close is the only entry: neither a part of the line nor a HELO or QUIT was sent
  // after the refusal.
  EXPECT_THAT(Transcript(), ElementsAre(ScriptedServer::kClientClosed));
}

}  // namespace
