// The mechanism list: capability parsing and entries that never outlive their mechanisms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLEntries.h"
#include "sasl/VqSASLLogin.h"
#include "sasl/VqSASLPlain.h"

namespace {

using Names = std::vector<std::string>;

// The keyword counts only as a whole word followed by a blank or "=". Keyword and names are
// matched in either case, names come back in upper case, and several lines are merged in order of
// first appearance.
TEST(AdvertisedMechanisms, CapabilityLines) {
  struct Case {
    Names capabilities;
    Names names;
  };
  const Case cases[] = {
      {{"SIZE 1000", "AUTH=LOGIN PLAIN"}, {"LOGIN", "PLAIN"}},
      {{"AUTH LOGIN PLAIN"}, {"LOGIN", "PLAIN"}},
      {{"auth cram-md5"}, {"CRAM-MD5"}},
      {{"AUTH  PLAIN   LOGIN "}, {"PLAIN", "LOGIN"}},  // runs of blanks give no empty names
      {{"AUTH LOGIN PLAIN", "AUTH=LOGIN", "AUTH PLAIN CRAM-MD5"}, {"LOGIN", "PLAIN", "CRAM-MD5"}},  // no duplicates
      {{"AUTH"}, {}},                                                                               // the keyword alone
      {{"AUTHX PLAIN", "XAUTH PLAIN", "8BITMIME"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TVqSASLEntries::AdvertisedMechanisms(c.capabilities, "AUTH"), c.names)
        << (c.capabilities.empty() ? "" : c.capabilities[0]);
  }
}

TEST(SASLEntries, DestroyedMechanismTakesItsEntriesAlong) {
  // The list is declared before login, so at the end of the test login is destroyed first and has
  // to remove its entry from a list that still exists.
  TVqSASLEntries list;
  auto plain = std::make_unique<TVqSASLPlain>();
  TVqSASLLogin login;
  list.Add(plain.get());
  list.Add(&login);
  list.Add(plain.get());
  list.Add();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Items(0).DisplayName(), "PLAIN");
  EXPECT_EQ(list.Items(3).DisplayName(), "");

  // Entries 0 and 2 go together, and the old entries 1 and 3 move up to 0 and 1. The entry without
  // a mechanism belongs to nobody and stays.
  plain.reset();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).SASL(), &login);
  EXPECT_EQ(list.Items(1).SASL(), nullptr);
}

TEST(SASLEntries, ReassignedOrDeletedEntriesReleaseTheMechanism) {
  auto cram = std::make_unique<TVqSASLCRAMMD5>();
  TVqSASLLogin login;
  TVqSASLEntries list;
  list.Add(cram.get());
  list.Add(cram.get());
  list.Items(0).SetSASL(&login);  // the second entry still refers to cram
  list.Delete(1);                 // now nothing does
  // Entry 0 now belongs to login. If reassigning had left it tied to cram, this would remove it or
  // leave a dangling pointer.
  cram.reset();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).SASL(), &login);
}

// A list that goes first must sign off from the mechanism. Otherwise plain would still refer to
// the two dead lists when it is destroyed itself.
TEST(SASLEntries, ListDestroyedBeforeItsMechanisms) {
  TVqSASLPlain plain;
  {
    TVqSASLEntries first;
    TVqSASLEntries second;
    first.Add(&plain);
    second.Add(&plain);
  }
  TVqSASLEntries third;
  third.Add(&plain);
  EXPECT_EQ(third.Count(), 1);
}

}  // namespace
