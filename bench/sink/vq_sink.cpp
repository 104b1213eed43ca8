// A willing SMTP server on 127.0.0.1 that only counts what it gets: STARTTLS, any login
// (PLAIN, LOGIN, CRAM-MD5), any envelope, DATA read in large chunks and dropped.
//
//   vq_sink --ready-file FILE [--cert FILE --key FILE]
//
// FILE gets the port once the sink listens. Without --cert/--key a test CA is made and
// its path printed as "ca: PATH" (clients trust it through SSL_CERT_FILE). SIGTERM or
// SIGINT stop it; it then prints "sink: N mails, B bytes".
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: vq_sink --ready-file FILE [--cert FILE --key FILE]\n");
  return 2;
}

// Turns Nagle off on the listening socket; accepted connections inherit it. Otherwise a
// reply written right after the TLS session tickets waits for the client's delayed ACK
// (about 40 ms per connection), which would time the sink instead of the senders.
void NoDelayOnListeners()
{
  for (int fd = 3; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
      continue;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  std::string readyFile;
  TestCertificate certificate;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--ready-file") == 0)
      readyFile = argv[i + 1];
    else if (std::strcmp(argv[i], "--cert") == 0)
      certificate.certFile = argv[i + 1];
    else if (std::strcmp(argv[i], "--key") == 0)
      certificate.keyFile = argv[i + 1];
    else
      return Usage();
  }
  if (argc % 2 == 0 || readyFile.empty() || certificate.certFile.empty() != certificate.keyFile.empty())
    return Usage();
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
    ScriptedServer sink(ServerScript::Happy().DiscardData().TlsCertificate(certificate));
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
