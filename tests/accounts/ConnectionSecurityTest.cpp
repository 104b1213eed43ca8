// An account's encryption choice: the rule that picks the connection's start, the values
// the dialog and the command line store, and the port a new choice suggests.
#include <gtest/gtest.h>

#include <string>

#include "accounts/ConnectionSecurity.h"

namespace {

TEST(ConnectionSecurity, EncryptionAndPortPickTheMode) {
  struct Case {
    int32_t encryption;
    int32_t port;
    TVqUseTLS mode;
    const char* name;
  };
  const Case cases[] = {
      {aeNone, 587, utUseRequireTLS, "STARTTLS"},  // "Keine" never means plain text
      {aeStartTls, 25, utUseRequireTLS, "STARTTLS"},
      {aeImplicitTls, 587, utUseImplicitTLS, "SSL/TLS"},
      {aeImplicitTls, 2465, utUseImplicitTLS, "SSL/TLS"},
      {aeNone, 465, utUseImplicitTLS, "SSL/TLS"},  // nothing but TLS answers on 465
      {aeStartTls, 465, utUseImplicitTLS, "SSL/TLS"},
      {aeStartTls, 4650, utUseRequireTLS, "STARTTLS"},
      {7, 25, utUseRequireTLS, "STARTTLS"},  // an unknown stored value stays on the safe default
      {-1, 0, utUseRequireTLS, "STARTTLS"},
  };
  for (const Case& c : cases) {
    const TEncryptionChoice& chosen = ChooseEncryption(c.encryption, c.port);
    EXPECT_EQ(chosen.mode, c.mode) << c.encryption << " " << c.port;
    EXPECT_STREQ(chosen.name, c.name) << c.encryption << " " << c.port;
  }
}

TEST(ConnectionSecurity, ChoicesInDialogOrderWithTheirUsualPorts) {
  ASSERT_EQ(EncryptionChoices().size(), 2u);
  EXPECT_EQ(&EncryptionChoices()[0], &StartTlsChoice());
  EXPECT_EQ(StartTlsChoice().stored, aeStartTls);
  EXPECT_EQ(StartTlsChoice().usualPort, 587);
  EXPECT_STREQ(StartTlsChoice().label, "STARTTLS (Standard, meist Port 587)");
  EXPECT_EQ(ImplicitTlsChoice().stored, aeImplicitTls);
  EXPECT_EQ(ImplicitTlsChoice().usualPort, 465);
  EXPECT_STREQ(ImplicitTlsChoice().label, "SSL/TLS (ab dem ersten Byte, Port 465)");
  // The dialog shows the stored choice; the port does not change what the user picked.
  EXPECT_EQ(&StoredChoice(aeNone), &StartTlsChoice());
  EXPECT_EQ(&StoredChoice(aeImplicitTls), &ImplicitTlsChoice());
}

TEST(ConnectionSecurity, CommandLineNames) {
  for (const char* value : {"STARTTLS", "starttls", "2"}) EXPECT_EQ(ParseEncryption(value), aeStartTls) << value;
  for (const char* value : {"SSL", "tls", "SSL/TLS", "ssl/tls", "1"})
    EXPECT_EQ(ParseEncryption(value), aeImplicitTls) << value;
  for (const char* value : {"", "0", "Keine", "SSL/", " TLS", "3"})
    EXPECT_EQ(ParseEncryption(value), std::nullopt) << value;
}

TEST(ConnectionSecurity, PickingAChoiceKeepsOldValuesThatMeanIt) {
  struct Case {
    int32_t stored;
    const TEncryptionChoice& chosen;
    int32_t after;
  };
  const Case cases[] = {
      {aeNone, StartTlsChoice(), aeNone},  // older files' "Keine" already means STARTTLS
      {aeStartTls, StartTlsChoice(), aeStartTls},
      {aeImplicitTls, StartTlsChoice(), aeStartTls},
      {7, StartTlsChoice(), 7},
      {aeNone, ImplicitTlsChoice(), aeImplicitTls},
      {aeStartTls, ImplicitTlsChoice(), aeImplicitTls},
      {aeImplicitTls, ImplicitTlsChoice(), aeImplicitTls},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredAfterChoice(c.stored, c.chosen), c.after) << c.stored;
}

TEST(ConnectionSecurity, PickingAChoiceSuggestsItsUsualPortOnlyOverAnotherUsualOne) {
  struct Case {
    int32_t port;
    const TEncryptionChoice& chosen;
    int32_t after;
  };
  const Case cases[] = {
      {0, ImplicitTlsChoice(), 465}, {587, ImplicitTlsChoice(), 465},   {465, ImplicitTlsChoice(), 465},
      {25, ImplicitTlsChoice(), 25}, {2525, ImplicitTlsChoice(), 2525}, {0, StartTlsChoice(), 587},
      {465, StartTlsChoice(), 587},  {587, StartTlsChoice(), 587},      {25, StartTlsChoice(), 25},
  };
  for (const Case& c : cases) EXPECT_EQ(PortAfterChoice(c.port, c.chosen), c.after) << c.port << " " << c.chosen.name;
}

}  // namespace
