// What each mechanism answers, from the provider's credentials and the server's challenge.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "platform/HexText.h"
#include "sasl/VqDigest.h"
#include "sasl/VqHMAC.h"
#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLExceptions.h"
#include "sasl/VqSASLLogin.h"
#include "sasl/VqSASLOneTime.h"
#include "sasl/VqSASLPlain.h"
#include "sasl/VqSASLSingleResponse.h"
#include "sasl/VqUserPassProvider.h"

namespace {

using namespace std::string_literals;

struct Credentials {
  std::string user;
  std::string password;
};

// The provider is declared before the mechanism, so it is destroyed after it and the pointer
// handed over stays valid for the mechanism's whole life.
template <typename Mechanism>
struct WithProvider {
  TVqUserPassProvider provider;
  Mechanism mechanism;
  explicit WithProvider(const Credentials& credentials) {
    provider.Username = credentials.user;
    provider.Password = credentials.password;
    mechanism.SetUserPassProvider(&provider);
  }
};

// Expected digests come from the project's own HMAC class, so tests built on this check which key
// and message go in. The fixed digest in Rfc2195Example checks the value itself.
std::string HexHMACMD5(const std::string& key, const std::string& message) {
  TVqHMACMD5 hmac;
  hmac.SetKey(key);
  return HexText(hmac.HashValue(message));
}

TEST(SASLPlain, TextIsAuthorizationUserAndPasswordSeparatedByZeroBytes) {
  struct Case {
    Credentials credentials;
    std::string loginAs;
    std::string text;
  };
  // The s suffix keeps the embedded zero bytes. An octal escape takes at most three digits, so
  // \0001234 is one zero byte followed by "1234", and the first text has 1 + 4 + 1 + 4 = 10 bytes.
  // In the second case LoginAs also stands in for the empty user name.
  const Case cases[] = {
      {{"test", "1234"}, "", "\0test\0001234"s},
      {{"", "pw"}, "admin", "admin\0admin\0pw"s},
      {{"tim", "pw"}, "boss", "boss\0tim\0pw"s},
      {{"j\xc3\xbcrgen", "\xe2\x82\xac"}, "", "\0j\xc3\xbcrgen\0\xe2\x82\xac"s},  // UTF-8 stays UTF-8
  };
  for (const auto& c : cases) {
    WithProvider<TVqSASLPlain> plain(c.credentials);
    plain.mechanism.LoginAs = c.loginAs;
    EXPECT_EQ(plain.mechanism.InitialResponse("host", "smtp"), c.text);
    EXPECT_EQ(plain.mechanism.FirstResponse("", "host", "smtp"), c.text);
    // The one message holds everything, so any further challenge gets an empty answer.
    EXPECT_EQ(plain.mechanism.NextResponse("anything", "host", "smtp"), "");
  }
}

// An empty user name alone blocks the start; LoginAs is enough to lift that.
TEST(SASLPlain, CanStartWithUserOrLoginAs) {
  WithProvider<TVqSASLPlain> plain({"", "pw"});
  EXPECT_FALSE(plain.mechanism.CanStart());
  plain.mechanism.LoginAs = "admin";
  EXPECT_TRUE(plain.mechanism.CanStart());
}

// The prompt text plays no part: the step decides, so "whatever" gets the password just as
// "Password:" does. The user name is the answer whether it goes out unasked or after a first
// prompt.
TEST(SASLLogin, UserFirstThenPasswordToEveryPrompt) {
  WithProvider<TVqSASLLogin> login({"alice", "secret"});
  EXPECT_EQ(login.mechanism.InitialResponse("", ""), "alice");
  EXPECT_EQ(login.mechanism.FirstResponse("Username:", "", ""), "alice");
  EXPECT_EQ(login.mechanism.NextResponse("Password:", "", ""), "secret");
  EXPECT_EQ(login.mechanism.NextResponse("whatever", "", ""), "secret");
}

// The mechanism is declared outside the inner block so that it outlives its provider. Without a
// provider CanStart() just says no, while asking for a response raises.
TEST(SASLUserPass, ProviderRules) {
  TVqSASLLogin login;
  EXPECT_FALSE(login.CanStart());
  try {
    login.FirstResponse("", "", "");
    FAIL() << "no provider must raise";
  } catch (const EVqUserPassProviderUnassigned& e) {
    EXPECT_STREQ(e.what(), "Unassigned UserPassProvider!");
  }
  {
    TVqUserPassProvider provider;
    login.SetUserPassProvider(&provider);
    EXPECT_FALSE(login.CanStart());  // empty user name
    provider.Username = "alice";
    EXPECT_TRUE(login.CanStart());
  }
  // The provider is gone: the reference is cleared, not left dangling.
  EXPECT_EQ(login.UserPassProvider(), nullptr);
  EXPECT_FALSE(login.CanStart());
}

// The reverse lifetime of ProviderRules: a mechanism goes first, and the same provider must still
// accept and serve another one. The user name is set after the connection, so the mechanism has to
// read it at the time of the call.
TEST(SASLUserPass, MechanismDestroyedBeforeProviderLeavesProviderUsable) {
  TVqUserPassProvider provider;
  {
    TVqSASLPlain plain;
    plain.SetUserPassProvider(&provider);
  }
  TVqSASLLogin login;
  login.SetUserPassProvider(&provider);
  provider.Username = "bob";
  EXPECT_TRUE(login.CanStart());
}

TEST(SASLCRAM, Rfc2195Example) {
  WithProvider<TVqSASLCRAMMD5> cram({"tim", "tanstaaftanstaaf"});
  // The digest needs the server's challenge, so there is nothing to send in advance.
  EXPECT_FALSE(cram.mechanism.InitialResponse("", ""));
  EXPECT_EQ(cram.mechanism.FirstResponse("<1896.697170952@postoffice.reston.mci.net>", "", ""),
            "tim b913a602c7eda7a495b4e6e7334d3890");
  EXPECT_EQ(cram.mechanism.NextResponse("more", "", ""), "");
}

TEST(SASLCRAM, ResponseShapes) {
  const std::string challenge = "<1.2@host>";
  WithProvider<TVqSASLCRAMMD5> md5({"tim", "pw"});
  WithProvider<TVqSASLCRAMSHA1> sha1({"tim", "pw"});
  // An empty challenge gives an empty answer, not the digest of an empty text.
  EXPECT_EQ(md5.mechanism.FirstResponse("", "", ""), "");
  EXPECT_EQ(sha1.mechanism.FirstResponse("", "", ""), "");
  std::string sha1Response = sha1.mechanism.FirstResponse(challenge, "", "");
  // "tim " takes 4 characters and the 20 bytes of a SHA-1 digest take 40 hex digits. The search
  // below starts at index 4 to skip the name and accepts lower-case digits only.
  ASSERT_EQ(sha1Response.size(), 4 + 40u);
  EXPECT_EQ(sha1Response.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  TVqHMACSHA1 reference;
  reference.SetKey("pw");
  EXPECT_EQ(sha1Response, "tim " + HexText(reference.HashValue(challenge)));

  // CRAM-MD5 starts without a user name and then answers a blank and the digest.
  WithProvider<TVqSASLCRAMMD5> anonymous({"", "pw"});
  EXPECT_TRUE(anonymous.mechanism.CanStart());
  EXPECT_EQ(anonymous.mechanism.FirstResponse(challenge, "", ""), " " + HexHMACMD5("pw", challenge));
  // Unlike CRAM-MD5, the SHA-1 variant refuses to start without a user name.
  WithProvider<TVqSASLCRAMSHA1> anonymousSha1({"", "pw"});
  EXPECT_FALSE(anonymousSha1.mechanism.CanStart());
}

// The key is the five bytes p, c3, a4, s, s. "p?ss" is what a lossy conversion to ASCII would
// leave, and it must give a different digest.
TEST(SASLCRAM, NonAsciiPasswordIsKeyedByItsUtf8Bytes) {
  WithProvider<TVqSASLCRAMMD5> cram({"tim", "p\xc3\xa4ss"});
  std::string response = cram.mechanism.FirstResponse("<x@y>", "", "");
  EXPECT_EQ(response, "tim " + HexHMACMD5("p\xc3\xa4ss", "<x@y>"));
  EXPECT_NE(response, "tim " + HexHMACMD5("p?ss", "<x@y>"));
}

// Pass phrase and seeds of the RFC 2289 vectors.
const Credentials kTestPhrase{"user", "This is a test."};

// The user name goes out first, and the challenge is answered in NextResponse(). Blanks around the
// count and seed are skipped, and words after the seed are ignored, so the first and last cases
// share one answer. Count 0 gives the same words as "otp-md4 0 TeSt" in the OTP test, which shows
// that the hash here is MD4.
TEST(SASLSKey, ChallengeIsCountAndSeed) {
  struct Case {
    std::string challenge;
    std::string response;
  };
  const Case cases[] = {
      {"99 TeSt", "NOTE OUT IBIS SINK NAVE MODE"},
      {"  \t1 TeSt \r\n", "CARD SAD MINI RYE COL KIN"},
      {"x TeSt", "ROME MUG FRED SCAN LIVE LACE"},  // not a number: count 0
      {"99 TeSt extra words", "NOTE OUT IBIS SINK NAVE MODE"},
  };
  WithProvider<TVqSASLSKey> skey(kTestPhrase);
  EXPECT_EQ(skey.mechanism.InitialResponse("", ""), "user");
  EXPECT_EQ(skey.mechanism.FirstResponse("", "", ""), "user");
  for (const auto& c : cases) EXPECT_EQ(skey.mechanism.NextResponse(c.challenge, "", ""), c.response) << c.challenge;
}

TEST(SASLSKey, HostileChallengesGiveAnAnswerOrAnError) {
  WithProvider<TVqSASLSKey> skey(kTestPhrase);
  // The s suffix matters for the third text, which starts with a zero byte and would otherwise be
  // empty. "99" has a count but no seed and still gets an answer.
  for (std::string challenge : {""s, " "s, "\0\xff\x80"s, std::string(100000, 'a'), "99"s}) {
    EXPECT_FALSE(skey.mechanism.NextResponse(challenge, "", "").empty());
  }
  // A word that is no number counts as 0, but a number too large to hold raises.
  EXPECT_THROW(skey.mechanism.NextResponse("99999999999999999999999 seed", "", ""), EVqOTPInvalidCount);
}

// The challenge may start anywhere in the text, and what follows the seed is ignored. Each answer
// carries the prefix "word:". Where "otp-" is not found, the answer is empty and nothing is
// raised.
TEST(SASLOTP, ChallengeSelectsHashCountAndSeed) {
  struct Case {
    std::string challenge;
    std::string response;
  };
  const Case cases[] = {
      {"otp-md5 99 TeSt ext", "word:BAIL TUFT BITS GANG CHEF THY"},
      {"otp-md4 0 TeSt", "word:ROME MUG FRED SCAN LIVE LACE"},
      {"otp-sha1 1 TeSt", "word:CART OTTO HIVE ODE VAT NUT"},
      {"text before otp-sha1 99 TeSt", "word:GAFF WAIT SKID GIG SKY EYED"},
      {"otp-md5 \t99\t TeSt", "word:BAIL TUFT BITS GANG CHEF THY"},  // blanks around the count
      {"OTP-MD5 99 TeSt", ""},                                       // "otp-" is looked for as written
      {"", ""},
  };
  WithProvider<TVqSASLOTP> otp(kTestPhrase);
  EXPECT_EQ(otp.mechanism.InitialResponse("", ""), "user");
  for (const auto& c : cases) EXPECT_EQ(otp.mechanism.NextResponse(c.challenge, "", ""), c.response) << c.challenge;
}

TEST(SASLOTP, BadChallengesRaise) {
  WithProvider<TVqSASLOTP> otp(kTestPhrase);
  auto respond = [&](const std::string& challenge) { otp.mechanism.NextResponse(challenge, "", ""); };
  // Here "otp-" is found, so an unknown hash name raises. The name is case-sensitive too:
  // "otp-MD5" fails, while "OTP-MD5" above merely gets an empty answer.
  for (std::string challenge : {"otp-md6 99 TeSt", "otp-MD5 99 TeSt", "otp- 99 TeSt"}) {
    try {
      respond(challenge);
      // ADD_FAILURE lets the loop go on to the remaining challenges, where FAIL would leave the
      // test.
      ADD_FAILURE() << challenge;
    } catch (const EVqOTPUnknownMethod& e) {
      EXPECT_STREQ(e.what(), "Unknown OTP method");
    }
  }
  // OTP is stricter than S/KEY: a count that is missing, not a number, negative or as large as
  // 100000 raises instead of becoming 0.
  for (std::string challenge : {"otp-md5 abc TeSt", "otp-md5", "otp-md5 -1 TeSt", "otp-md5 100000 TeSt"}) {
    EXPECT_THROW(respond(challenge), EVqOTPInvalidCount) << challenge;
  }
}

// These two take no user/password provider; their one setting is both the condition for starting
// and the whole response.
TEST(SASLSingleResponse, AnonymousAndExternalNeedTheirSetting) {
  TVqSASLAnonymous anonymous;
  TVqSASLExternal external;
  EXPECT_FALSE(anonymous.CanStart());
  EXPECT_FALSE(external.CanStart());
  anonymous.SetTraceInfo("me@example.org");
  external.SetAuthorizationIdentity("admin");
  EXPECT_TRUE(anonymous.CanStart());
  EXPECT_EQ(anonymous.InitialResponse("", ""), "me@example.org");
  EXPECT_EQ(anonymous.FirstResponse("", "", ""), "me@example.org");
  EXPECT_EQ(anonymous.NextResponse("x", "", ""), "");
  EXPECT_EQ(external.InitialResponse("", ""), "admin");
  EXPECT_EQ(external.MechanismName(), "EXTERNAL");
}

// The full name has to match, so the shorter "CRAM-MD" does not count as CRAM-MD5.
TEST(SASL, IsAdvertisedIgnoresCase) {
  TVqSASLCRAMMD5 cram;
  EXPECT_TRUE(cram.IsAdvertised({"PLAIN", "CRAM-MD5"}));
  EXPECT_TRUE(cram.IsAdvertised({"cram-md5"}));
  EXPECT_FALSE(cram.IsAdvertised({"CRAM-MD"}));
  EXPECT_FALSE(cram.IsAdvertised({}));
}

// FIPS mode is OpenSSL's default property "fips=yes"; no FIPS provider is needed to switch it.
class FIPSMode : public ::testing::Test {
 protected:
  // The null context means OpenSSL's default one, which the whole process shares. TearDown() must
  // therefore switch the mode off again, or later tests would run in it. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override { ASSERT_EQ(EVP_default_properties_enable_fips(nullptr, 1), 1); }
  void TearDown() override { EVP_default_properties_enable_fips(nullptr, 0); }
};

TEST_F(FIPSMode, MD4AndMD5MechanismsStandDown) {
  ASSERT_TRUE(VqFIPSModeEnabled());
  // These temporaries have no provider, and FIPSModeOff expects the same ones to start, so the
  // mode alone makes the difference.
  EXPECT_FALSE(TVqSASLCRAMMD5().CanStart());
  EXPECT_FALSE(TVqSASLSKey().CanStart());
  WithProvider<TVqSASLCRAMSHA1> sha1({"tim", "pw"});
  EXPECT_TRUE(sha1.mechanism.CanStart());

  // OTP learns its hash only from the challenge, so the refusal comes as an exception from
  // NextResponse().
  WithProvider<TVqSASLOTP> otp(kTestPhrase);
  for (auto [challenge, name] : {std::pair{"otp-md5 1 s", "MD5"}, std::pair{"otp-md4 1 s", "MD4"}}) {
    try {
      otp.mechanism.NextResponse(challenge, "", "");
      ADD_FAILURE() << challenge;
    } catch (const EVqFIPSAlgorithmNotAllowed& e) {
      EXPECT_EQ(e.Message(), std::string("Algorithm ") + name + " not permitted in FIPS mode");
    }
  }
}

// The counterpart of the FIPSMode test. The assertion comes first because the expectations below
// hold only with the mode off.
TEST(FIPSModeOff, MD4AndMD5MechanismsStart) {
  ASSERT_FALSE(VqFIPSModeEnabled());
  EXPECT_TRUE(TVqSASLCRAMMD5().CanStart());
  EXPECT_TRUE(TVqSASLSKey().CanStart());
}

}  // namespace
