// A willing SMTP server on 127.0.0.1 that only counts what it gets: STARTTLS, any login
// (PLAIN, LOGIN, CRAM-MD5), any envelope, DATA read in large chunks and dropped.
//
//   vq_sink --ready-file FILE [--cert FILE --key FILE] [--pipelining]
//
// --pipelining announces PIPELINING after STARTTLS; grouped commands are answered in order.
// Connections are served at once, each on a thread of its own. FILE gets the port once the
// sink listens. Without --cert/--key a test CA is made and its path printed as "ca: PATH"
// (clients trust it through SSL_CERT_FILE). SIGTERM or SIGINT stop it; it then prints
// "sink: N mails, B bytes".
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vq_sink --ready-file FILE [--cert FILE --key FILE] [--pipelining]\n");
  return 2;
}

// Turns Nagle off on the listening socket; accepted connections inherit it. Otherwise a
// reply written right after the TLS session tickets waits for the client's delayed ACK
// (about 40 ms per connection), which would time the sink instead of the senders.
void NoDelayOnListeners() {
  for (int fd = 3; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string readyFile;
  TestCertificate certificate;
  bool pipelining = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pipelining") == 0) {
      pipelining = true;
      continue;
    }
    if (i + 1 == argc) return Usage();
    if (std::strcmp(argv[i], "--ready-file") == 0)
      readyFile = argv[++i];
    else if (std::strcmp(argv[i], "--cert") == 0)
      certificate.certFile = argv[++i];
    else if (std::strcmp(argv[i], "--key") == 0)
      certificate.keyFile = argv[++i];
    else
      return Usage();
  }
  if (readyFile.empty() || certificate.certFile.empty() != certificate.keyFile.empty()) return Usage();
  if (certificate.certFile.empty()) {
    certificate = TestPki::Get().Server();
    std::printf("ca: %s\n", TestPki::Get().CaCertFile().c_str());
  }

  // Blocked before the server thread starts, so only sigwait below sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  int signalNumber = 0;
  {
    ServerScript script = ServerScript::Happy().DiscardData().TlsCertificate(certificate);
    if (pipelining) {
      // Replies come one by one, which is what a pipelining client must cope with.
      std::vector<std::string> extensions = script.ExtensionsAfterTls();
      extensions.push_back("PIPELINING");
      script.ExtensionsAfterTls(std::move(extensions));
    }
    // Each connection is served as it comes, as a relay does, so that a client's several
    // connections at once are not served one after the other.
    ScriptedServer sink(std::move(script), std::chrono::seconds(10), true);
    NoDelayOnListeners();
    const std::string partial = readyFile + ".part";
    std::ofstream(partial) << sink.Port() << "\n";
    std::rename(partial.c_str(), readyFile.c_str());
    std::fflush(stdout);
    sigwait(&stop, &signalNumber);
    std::printf("sink: %zu mails, %llu bytes\n", sink.DiscardedMessages(),
                static_cast<unsigned long long>(sink.DiscardedBytes()));
  }
  return 0;
}
