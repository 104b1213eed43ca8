// The TLS handler over STARTTLS: verified handshakes, each refused certificate, the
// offered versions, SNI, bytes smuggled in before the handshake, and time-outs and
// closes once TLS runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemRoots.h"
#include "smtp/connection/VqSSLErrors.h"
#include "smtp/connection/VqSSLIOHandlerSocketOpenSSL.h"
#include "tests/smtp/connection/LocalListener.h"
#include "tests/support/HashedRoots.h"
#include "tests/support/RunVelquint.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

// The handler as the send run configures it.
struct Client : TVqSSLIOHandlerSocketOpenSSL {
  // The short timeout that some tests pass is what ends a read, a write or a handshake when the
  // server falls silent.
  Client(const std::string& host, int port, int readTimeout = 5000) {
    Host = host;
    Port = static_cast<uint16_t>(port);
    ReadTimeout = readTimeout;
    SSLOptions.SetMethod(sslvSSLv23);
    SSLOptions.Mode = sslmClient;
  }
  // Also runs when an assertion leaves a test early. The tests declare the client after the
  // server, so it hangs up first, and a server thread waiting for that can end before it is
  // joined.
  ~Client() override { Close(); }

  // Connects and plays greeting, STARTTLS and its reply in clear.
  void ReachStartTls() {
    Open();
    EXPECT_THAT(ReceiveLine(), StartsWith("220 "));
    WriteLine("STARTTLS");
    EXPECT_THAT(ReceiveLine(), StartsWith("220 "));
  }
};

// Stops after the client's STARTTLS, so that each test chooses the reply and what follows it.
ServerScript UpToStartTls() { return std::move(ServerScript().Send("220 localhost").Expect("STARTTLS")); }

// Expects the switch to TLS to fail and returns the error text. Only EVqOSSLConnectError is
// caught, so another exception fails the test, and the handler must still report plain mode
// afterwards. If the handshake succeeds, the failure is recorded here and the empty result matches
// none of the reasons looked for.
std::string HandshakeFailure(Client& client) {
  try {
    client.SetPlainMode(false);
  } catch (const EVqOSSLConnectError& error) {
    EXPECT_TRUE(client.PlainMode());
    return error.Message();
  }
  ADD_FAILURE() << "handshake succeeded";
  return {};
}

class TlsHandler : public ::testing::Test {
 protected:
  // Runs before each test and so restores the trust in the test CA that some tests take away by
  // unsetting SSL_CERT_FILE.
  void SetUp() override { TestPki::Get().TrustInEnvironment(); }
  const TestPki& pki = TestPki::Get();
};

TEST_F(TlsHandler, VerifiedHandshakeCarriesTheDialogue) {
  // A name and an address are matched against different entries of a certificate, so both are
  // tried with the same one.
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(pki.Server()).Expect("NOOP").Send("250 ok"));
    Client client(host, server.Port());
    std::vector<std::string> status;
    client.OnStatusInfo = [&](const std::string& text) { status.push_back(text); };
    client.ReachStartTls();
    client.SetPlainMode(false);
    EXPECT_FALSE(client.PlainMode());
    client.WriteLine("NOOP");
    EXPECT_EQ(client.ReceiveLine(), "250 ok");
    ASSERT_TRUE(server.WaitForSessions(1));
    EXPECT_THAT(server.Transcript(), ElementsAre("STARTTLS", ScriptedServer::kTlsStarted, "NOOP")) << host;
    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(status.empty());
    EXPECT_THAT(status.front(), StartsWith("SSL status: \""));
    // The prefix stops before the minor version, so TLS 1.2 and TLS 1.3 both match.
    EXPECT_THAT(status, Contains(StartsWith("Cipher: TLSv1.")));
  }
}

TEST_F(TlsHandler, EachBadCertificateFailsTheHandshakeWithItsReason) {
  struct Case {
    TestCertificate certificate;
    std::string host;
    std::string reason;
  };
  // The reasons are OpenSSL's own verification texts, so they depend on the library's wording. The
  // same OtherName certificate gives a different reason for a host name than for an address.
  const std::vector<Case> cases = {
      {pki.SelfSigned(), "localhost", "self-signed certificate"},
      {pki.Expired(), "localhost", "certificate has expired"},
      {pki.OtherName(), "localhost", "hostname mismatch"},
      {pki.OtherName(), "127.0.0.1", "IP address mismatch"},
      // A name in the subject alone no longer vouches for the host.
      {pki.CommonNameOnly(), "localhost", "hostname mismatch"},
  };
  for (const Case& c : cases) {
    // The NOOP is never reached: the transcript checked below must end with the failed handshake.
    ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(c.certificate).Expect("NOOP"));
    Client client(c.host, server.Port());
    client.ReachStartTls();
    std::string message = HandshakeFailure(client);
    EXPECT_THAT(message, StartsWith("Error connecting with SSL.\r\n"));
    EXPECT_THAT(message, HasSubstr(c.reason));
    // Hanging up comes before the wait, so that the server's session is not kept open by this
    // side.
    client.Close();
    ASSERT_TRUE(server.WaitForSessions(1));
    EXPECT_THAT(server.Transcript(), ElementsAre("STARTTLS", ScriptedServer::kTlsFailed)) << c.reason;
  }
}

TEST_F(TlsHandler, VerifyPeerCallbackCanRefuseButNeverAccept) {
  struct Case {
    TestCertificate certificate;
    bool answer;
    std::string reason;
  };
  // The two cases cover both directions: answering false turns down a certificate that would
  // verify, and answering true does not rescue one that OpenSSL has already rejected.
  for (const Case& c : {Case{pki.Server(), false, "application verification failure"},
                        Case{pki.SelfSigned(), true, "self-signed certificate"}}) {
    ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(c.certificate));
    Client client("localhost", server.Port());
    int asked = 0;
    client.OnVerifyPeer = [&](X509* certificate, bool, int, int) {
      EXPECT_NE(certificate, nullptr);
      ++asked;
      return c.answer;
    };
    client.ReachStartTls();
    EXPECT_THAT(HandshakeFailure(client), HasSubstr(c.reason));
    // Without this check the self-signed case would pass even if the callback were never called.
    // The count is not fixed at one because OpenSSL may ask several times while it walks a chain.
    EXPECT_GT(asked, 0);
  }
}

TEST_F(TlsHandler, RootCertFileAddsATrustedRoot) {
  // Takes away the trust that SetUp gave, so that RootCertFile alone decides whether the CA is
  // known.
  unsetenv("SSL_CERT_FILE");
  // The round without the root shows that the CA is not trusted from elsewhere; otherwise the
  // success in the second round would prove nothing.
  for (bool withRoot : {false, true}) {
    ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(pki.Server()));
    Client client("localhost", server.Port());
    if (withRoot) client.SSLOptions.RootCertFile = pki.CaCertFile();
    client.ReachStartTls();
    if (withRoot)
      EXPECT_NO_THROW(client.SetPlainMode(false));
    else
      EXPECT_THAT(HandshakeFailure(client), HasSubstr("unable to get local issuer certificate"));
  }
}

// VerifyDirs is a list of folders in the system's path-list form; any of them may hold the root.
TEST_F(TlsHandler, VerifyDirsAddFoldersOfTrustedRoots) {
  unsetenv("SSL_CERT_FILE");
  TScratchDir dir;
  std::filesystem::create_directory(dir.File("empty"));
  std::filesystem::create_directory(dir.File("hashed"));
  PutHashedTestCa(dir.File("hashed"));
  // The folder without the root comes first, so the lookup has to go on to the second entry to
  // succeed.
  const std::string list = dir.File("empty") + PathListSeparator() + dir.File("hashed");
  for (const std::string& dirs : {dir.File("empty"), list}) {
    ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(pki.Server()));
    Client client("localhost", server.Port());
    client.SSLOptions.VerifyDirs = dirs;
    client.ReachStartTls();
    if (dirs == list)
      EXPECT_NO_THROW(client.SetPlainMode(false));
    else
      EXPECT_THAT(HandshakeFailure(client), HasSubstr("unable to get local issuer certificate"));
  }
}

TEST_F(TlsHandler, ReplyToStartTlsFollowedByMoreBytesIsRefused) {
  // Both lines go out in one piece, so the second can already be in the client's buffer when the
  // reply to STARTTLS is read. It came in clear and must not be taken later for a reply received
  // over TLS.
  ScriptedServer server(UpToStartTls().SendRaw("220 Go\r\n250-injected\r\n").StartTls(pki.Server()));
  Client client("localhost", server.Port());
  client.ReachStartTls();
  EXPECT_THAT(HandshakeFailure(client), HasSubstr("Unencrypted data"));
}

TEST_F(TlsHandler, SilentServerEndsTheHandshakeAfterTheReadTimeout) {
  // The stall is far longer than the client's 300 ms, so the client's timeout is what ends the
  // handshake.
  ScriptedServer server(UpToStartTls().Send("220 Go").Stall(std::chrono::seconds(5)));
  Client client("localhost", server.Port(), 300);
  client.ReachStartTls();
  // Taken after the clear dialogue, so that only the handshake is timed. The lower bound below
  // shows that the client waited its full timeout instead of failing at once.
  const auto start = Clock::now();
  EXPECT_THAT(HandshakeFailure(client), HasSubstr("Socket Error # 10060\r\nConnection timed out."));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(TlsHandler, CloseNotifyIsAnOrderlyClose) {
  ScriptedServer server(UpToStartTls().Send("220 Go").StartTls(pki.Server()).Close());
  Client client("localhost", server.Port());
  client.ReachStartTls();
  client.SetPlainMode(false);
  EXPECT_THROW(client.ReceiveLine(), EVqConnClosedGracefully);
}

// A TLS server of our own where the test needs what ScriptedServer does not show:
// the server name the client sent, an old protocol version, raw bytes after the handshake.
class OwnTlsServer {
 public:
  // The context keeps a pointer to serverName_ and the thread started later uses this object, so
  // the server has to stay at one address for its whole life.
  explicit OwnTlsServer(const TestCertificate& certificate) : context_(SSL_CTX_new(TLS_server_method())) {
    SSL_CTX_use_certificate_chain_file(context_, certificate.certFile.c_str());
    SSL_CTX_use_PrivateKey_file(context_, certificate.keyFile.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_set_tlsext_servername_callback(context_, NoteServerName);
    SSL_CTX_set_tlsext_servername_arg(context_, &serverName_);
  }
  // The thread creates its SSL object from context_, so it must have ended before the context is
  // freed. Destroying a thread that is still joinable would also terminate the program.
  ~OwnTlsServer() {
    Join();
    SSL_CTX_free(context_);
  }
  // Change settings before Start: SSL_new copies them from the context, so later changes do not
  // reach the connection.
  SSL_CTX* Context() { return context_; }
  uint16_t Port() const { return listener_.Port(); }

  // Plays greeting and STARTTLS, then the handshake; afterTls(ssl, socket) runs on success.
  template <class F>
  void Start(F afterTls) {
    // Serves a single connection on its own thread, with a copy of afterTls, so whatever that
    // callable captures must be copyable.
    thread_ = std::thread([this, afterTls] {
      int peer = listener_.Accept();
      SendAll(peer, "220 localhost\r\n");
      if (ReadLine(peer) == "STARTTLS\r\n") {
        SendAll(peer, "220 Go\r\n");
        SSL* ssl = SSL_new(context_);
        // The SSL object does not own a socket set this way, so SSL_free leaves it open and
        // CloseSocket below ends the connection.
        SSL_set_fd(ssl, peer);
        // A failed handshake skips afterTls but still reaches the clean-up, so the client sees the
        // connection close.
        if (SSL_accept(ssl) == 1) afterTls(ssl, peer);
        SSL_free(ssl);
      }
      CloseSocket(peer);
    });
  }
  // May be called repeatedly, since a joined thread is no longer joinable. Call it before
  // ServerName(), because the server thread writes that string.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // The name the client sent; "(none)" without one.
  const std::string& ServerName() const { return serverName_; }

 private:
  static int NoteServerName(SSL* ssl, int*, void* arg) {
    // Called for every hello, with or without a name.
    if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) *static_cast<std::string*>(arg) = name;
    // Returned without a name too, so that the handshake goes on and the test can see "(none)".
    return SSL_TLSEXT_ERR_OK;
  }

  LocalListener listener_;
  SSL_CTX* context_;
  std::string serverName_ = "(none)";
  std::thread thread_;
};

TEST_F(TlsHandler, HostNameGoesOutAsServerNameButAnAddressDoesNot) {
  // Server Name Indication carries DNS names only, so for an address the initial "(none)" must
  // remain.
  for (const auto& [host, sent] : {std::pair{"localhost", "localhost"}, std::pair{"127.0.0.1", "(none)"}}) {
    OwnTlsServer server(pki.Server());
    server.Start([](SSL*, int) {});
    Client client(host, server.Port());
    client.ReachStartTls();
    client.SetPlainMode(false);
    // The empty callback lets the thread finish by itself, so this does not wait for the client,
    // which is still connected.
    server.Join();
    EXPECT_EQ(server.ServerName(), sent);
  }
}

TEST_F(TlsHandler, ServerWithoutTls12IsRefused) {
  OwnTlsServer server(pki.Server());
  // At its default security level, current OpenSSL does not negotiate TLS 1.1. Level 0 lets the
  // server really offer it, so the refusal comes from the two sides having no version in common.
  SSL_CTX_set_security_level(server.Context(), 0);
  SSL_CTX_set_max_proto_version(server.Context(), TLS1_1_VERSION);
  server.Start([](SSL*, int) {});
  Client client("localhost", server.Port());
  client.ReachStartTls();
  EXPECT_THAT(HandshakeFailure(client), HasSubstr("protocol version"));
}

TEST_F(TlsHandler, RecordThatNeverCompletesIsReadTimeoutNotAHang) {
  OwnTlsServer server(pki.Server());
  server.Start([](SSL*, int peer) {
    // The bytes bypass the SSL object and go straight to the socket. The explicit length 5 is
    // needed because the fourth byte is zero and would otherwise end the string.
    SendAll(peer, std::string("\x17\x03\x03\x00\x40", 5));  // header of a 64-byte record, then nothing
    char byte;
    ReceiveSome(peer, &byte, 1);  // until the client hangs up
  });
  Client client("localhost", server.Port(), 300);
  client.ReachStartTls();
  client.SetPlainMode(false);
  const auto start = Clock::now();
  // The five bytes make the socket readable, yet no plaintext can come of them, so waiting for
  // readability alone would not bound this read.
  EXPECT_THROW(client.ReceiveNonEmptyLine(), EVqReadTimeout);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  client.Close();
}

// The client reads ahead: one receive may take several records, as a pipelining server's
// replies often come. The records it holds unread must count as bytes waiting, or the next
// reply would be waited for on the socket, where nothing more comes.
TEST_F(TlsHandler, RecordsThatArriveTogetherAreReadWithoutWaitingForMore) {
  OwnTlsServer server(pki.Server());
  server.Start([](SSL* ssl, int peer) {
    // Both records leave in one send: they are collected in a buffer first.
    BIO* buffered = BIO_push(BIO_new(BIO_f_buffer()), BIO_new_socket(peer, BIO_NOCLOSE));
    // Replaces only the write side; reads still use the socket directly. The SSL object now owns
    // the buffer chain and frees it, while BIO_NOCLOSE leaves the socket to CloseSocket.
    SSL_set0_wbio(ssl, buffered);
    // Each SSL_write makes a record of its own, here with seven characters and CRLF, 9 bytes.
    SSL_write(ssl, "250 one\r\n", 9);
    SSL_write(ssl, "250 two\r\n", 9);
    (void)BIO_flush(buffered);
    char byte;
    ReceiveSome(peer, &byte, 1);  // until the client hangs up
  });
  Client client("localhost", server.Port(), 2000);
  client.ReachStartTls();
  client.SetPlainMode(false);
  EXPECT_EQ(client.ReceiveLine(), "250 one");
  // If the second record were not counted as waiting, this call would wait on a silent socket and
  // fail after 2000 ms.
  EXPECT_EQ(client.ReceiveLine(), "250 two");
  client.Close();
}

TEST_F(TlsHandler, WriteToAPeerThatStopsReadingTimesOut) {
  OwnTlsServer server(pki.Server());
  // Declared after the server and so destroyed before it. If the test leaves early, the abandoned
  // promise wakes the server thread, and the server's destructor can join it.
  std::promise<void> clientDone;
  // A plain future cannot be copied, but Start copies its callable, hence share().
  server.Start([done = clientDone.get_future().share()](SSL*, int peer) {
    FixBufferSizes(peer, 65536);
    done.wait_for(std::chrono::seconds(10));  // reads nothing until the client has given up
  });
  Client client("localhost", server.Port(), 300);
  client.ReachStartTls();
  client.SetPlainMode(false);
  // With both ends held to small buffers the system can absorb little, so the writes soon block.
  FixBufferSizes(static_cast<int>(client.Socket().Handle()), 65536);
  const std::string block(1 << 20, 'x');
  try {
    // The bound of 256 blocks of 1 MiB ends the loop even if no timeout is ever raised.
    for (int i = 0; i < 256; ++i) client.Write(block);
    FAIL() << "the peer took 256 MiB without reading";
  } catch (const EVqOpenSSLAPISSLError& error) {
    EXPECT_EQ(error.Message(), "Socket Error # 10060\r\nConnection timed out.");
  }
  client.Close();
  // Releases the server thread at once; otherwise the join in the server's destructor would wait
  // out the 10 seconds.
  clientDone.set_value();
}

}  // namespace
