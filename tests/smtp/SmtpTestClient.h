#pragma once
// An SMTP client set up as the send run sets it up (required STARTTLS, verified server,
// EHLO), pointed at a scripted server, recording its events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "message/VqMessage.h"
#include "send/TransportSetup.h"
#include "smtp/VqSMTP.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

struct SmtpSession {
  static constexpr const char* kUserB64 = "dXNlcg==";  // "user"
  static constexpr const char* kPassB64 = "c2VjcmV0";  // "secret"

  void Start(ServerScript script, int readTimeout = 3000) {
    server = std::make_unique<ScriptedServer>(std::move(script));
    TestPki::Get().TrustInEnvironment();
    const TMailAccount account{.SMTPServer = "127.0.0.1",
                               .SMTPPort = server->Port(),
                               .SMTPAuth = satDefault,
                               .SMTPUser = "user",
                               .SMTPPass = "secret"};
    TRunCredentials credentials("", readTimeout);
    ConfigureAccount(smtp, account, readTimeout, credentials);
    ConfigureTransport(smtp, logins, account, nullptr);
    smtp.HeloName = "client.test";
    smtp.OnStatus = [this](TVqComponent*, TVqStatus, const std::string& text) { events.push_back(text); };
    smtp.OnConnected = [this](TVqComponent*) { events.push_back("OnConnected"); };
    smtp.OnDisconnected = [this](TVqComponent*) { events.push_back("OnDisconnected"); };
    smtp.OnWorkBegin = [this](TVqComponent*, TWorkMode mode, int64_t maximum) {
      events.push_back("WorkBegin " + std::to_string(mode) + " " + std::to_string(maximum));
    };
    smtp.OnWorkEnd = [this](TVqComponent*, TWorkMode mode) { events.push_back("WorkEnd " + std::to_string(mode)); };

    message.From().Address = "sender@example.org";
    message.Subject = "Test";
    message.Body = {"Hello", ".starts with a dot"};
    AddTo("one@example.org");
  }

  void AddTo(const std::string& address) { message.Recipients.Add().Address = address; }

  // The server's lines of the first connection, once it has ended.
  std::vector<std::string> Transcript() {
    smtp.QuitAndClose();
    EXPECT_TRUE(server->WaitForSessions(1));
    return server->Transcript();
  }

  // The message of the exception the call raises, checked to be of type E.
  template <class E>
  std::string MessageOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const E& e) {
      return e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "other exception: " << e.what();
      return e.what();
    }
    ADD_FAILURE() << "no exception";
    return {};
  }

  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

  std::unique_ptr<ScriptedServer> server;
  TVqSMTP smtp;
  TLoginHelpers logins;
  TVqMessage message;
  std::vector<std::string> events;
};

class SmtpTest : public ::testing::Test, public SmtpSession {};

// The server's lines up to and including the login of a willing server.
inline std::vector<std::string> GreetingTlsAndLogin() {
  return {"EHLO client.test", "STARTTLS", ScriptedServer::kTlsStarted, "EHLO client.test", "AUTH LOGIN",
          "dXNlcg==",         "c2VjcmV0"};
}
