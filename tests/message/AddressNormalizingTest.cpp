/*
 * Checks that hand-typed recipient text is brought into a comma-separated form, and that the list
 * parser then reads the names from it intact.
 */
#include <gtest/gtest.h>

#include "message/AddressNormalizing.h"
#include "message/VqEMailAddress.h"

namespace {

TEST(NormalizeAddressesTest, KeepsDisplayNamesAndTurnsSeparatorsIntoCommas) {
  // Only semicolons outside quotes become commas, and an open quote protects everything to the end
  // of the text. Empty entries are not removed: ";;" becomes ",,".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"a@x.de ; b@y.de;c@z.de", "a@x.de,b@y.de,c@z.de"},
      {"a @ x.de", "a@x.de"},
      {"Max Mustermann <max@x.de>; b@y.de", "Max Mustermann <max@x.de>,b@y.de"},
      {"Max Mustermann < max @ x.de > ", "Max Mustermann <max@x.de>"},
      {"\"Erika Musterfrau\" <e@x.de>", "\"Erika Musterfrau\" <e@x.de>"},
      {"\"Musterfrau, Erika; Dr.\" <e@x.de>;b@y.de", "\"Musterfrau, Erika; Dr.\" <e@x.de>,b@y.de"},
      {"\"a \\\" b\" <e@x.de>", "\"a \\\" b\" <e@x.de>"},
      {"\"john doe\"@x.de", "\"john doe\"@x.de"},
      {"a@x.de;", "a@x.de,"},
      {";;", ",,"},
      {"\"open quote; a@x.de", "\"open quote; a@x.de"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeAddresses(text), expected) << text;
}

TEST(NormalizeAddressesTest, TheListParserReadsTheNamesWithTheirBlanks) {
  TVqEMailAddressList list;
  list.SetAddressesText(
      NormalizeAddresses("Max Mustermann <max@x.de>; \"Musterfrau, Erika\" <e@x.de> ;  Hans  Peter Meier <h@x.de>"));
  // Fatal, because the lines below index three items. The double blank in "Hans  Peter Meier" is
  // gone once the text has passed through both steps.
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0].Name, "Max Mustermann");
  EXPECT_EQ(list[1].Name, "Musterfrau, Erika");
  EXPECT_EQ(list[2].Name, "Hans Peter Meier");
  EXPECT_EQ(list.AddressesText(),
            "Max Mustermann <max@x.de>, \"Musterfrau, Erika\" <e@x.de>, Hans Peter Meier <h@x.de>");
}

}  // namespace
