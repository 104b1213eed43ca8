/*
 * Pins how address text is split into address and display name, and how these are put back into
 * text. Tables cover the single item first and the list after it, where separators, groups,
 * comments and unclosed quotes come into play. The last tests check that formatted text survives
 * another parse unchanged, and that random-looking input does no harm. The tables are the
 * specification: a changed row means a changed behaviour for the user's recipients.
 */
#include <gtest/gtest.h>

#include "message/VqEMailAddress.h"

namespace {

// Views are enough, since they point to string literals that outlive the table.
struct Parsed {
  std::string_view address, name;
};

// Turns the parsed list into plain pairs, which googletest can compare and print; the order of the
// items is kept and counts in the comparison.
std::vector<std::pair<std::string, std::string>> Items(std::string_view text) {
  TVqEMailAddressList list;
  list.SetAddressesText(text);
  std::vector<std::pair<std::string, std::string>> items;
  for (const TVqEMailAddressItem& item : list) items.emplace_back(item.Address, item.Name);
  return items;
}

TEST(AddressItemTest, ParsingTable) {
  // Blanks in an unquoted name shrink to one, and a comment in parentheses is dropped, not used as
  // a name. Quotes around a name go, but the backslashes inside stay: "Max \"the\" M" yields Max
  // \"the\" M. A missing ">" is tolerated, while an unclosed quote or comment leaves the address
  // empty.
  const std::pair<std::string_view, Parsed> cases[] = {
      {"max@example.org", {"max@example.org", ""}},
      {"  max@example.org  ", {"max@example.org", ""}},
      {"Max Mustermann <max@example.org>", {"max@example.org", "Max Mustermann"}},
      {"Max<max@example.org>", {"max@example.org", "Max"}},
      {"  Max \t Mustermann   <max@example.org>", {"max@example.org", "Max Mustermann"}},
      {"\"Mustermann, Max\" <max@example.org>", {"max@example.org", "Mustermann, Max"}},
      {"\"Max \\\"the\\\" M\" <m@x.de>", {"m@x.de", "Max \\\"the\\\" M"}},
      {"max@example.org (Max Mustermann)", {"max@example.org", ""}},
      {"Max (Chef) <max@example.org>", {"max@example.org", "Max"}},
      {"<max@example.org>", {"max@example.org", ""}},
      {"<a@ b . c . org>", {"a@b.c.org", ""}},
      {"first.last@example.org", {"first.last@example.org", ""}},
      {"plain", {"plain", ""}},
      {"<>", {"", ""}},
      {"Name <a@b.de", {"a@b.de", "Name"}},
      {"\"unclosed <a@b.de>", {"", ""}},
      {"(unclosed comment a@b.de", {"", ""}},
      {"\"trailing\\", {"", "trailing"}},
      {"Name <user@host@domain.de>", {"user@host@domain.de", "Name"}},
  };
  for (const auto& [text, expected] : cases) {
    TVqEMailAddressItem item;
    item.SetText(text);
    EXPECT_EQ(item.Address, expected.address) << text;
    EXPECT_EQ(item.Name, expected.name) << text;
  }
}

TEST(AddressItemTest, FormattingTable) {
  struct Case {
    std::string_view address, name, text;
  };
  // A name that equals the address except for case is left out, but the angle brackets remain. A
  // comma, quote or backslash forces quotes around the name, with quotes and backslashes escaped.
  // A local part that needs quotes is put in brackets even without a name.
  const Case cases[] = {
      {"max@example.org", "", "max@example.org"},
      {"max@example.org", "MAX@example.org", "<max@example.org>"},
      {"max@example.org", "Max Mustermann", "Max Mustermann <max@example.org>"},
      {"max@example.org", "Mustermann, Max", "\"Mustermann, Max\" <max@example.org>"},
      {"max@example.org", "Say \"hi\" \\o/", "\"Say \\\"hi\\\" \\\\o/\" <max@example.org>"},
      {"first.last@example.org", "", "first.last@example.org"},
      {"first last@example.org", "", "<\"first last\"@example.org>"},
      {"a\"b@example.org", "N", "N <\"a\\\"b\"@example.org>"},
      {"", "Nobody", "Nobody <>"},
      {"", "", ""},
      {"local", "Name", "Name <local>"},
  };
  for (const Case& c : cases) {
    TVqEMailAddressItem item{std::string(c.address), std::string(c.name)};
    EXPECT_EQ(item.Text(), c.text) << c.address << " / " << c.name;
  }
  TVqEMailAddressItem item{"user@host@example.org", ""};
  // The last @ separates user from domain, so an earlier one stays in the user part.
  EXPECT_EQ(item.User(), "user@host");
  EXPECT_EQ(item.Domain(), "example.org");
}

TEST(AddressListTest, ParsingTable) {
  using Items_ = std::vector<std::pair<std::string, std::string>>;
  // Commas inside quotes or comments do not separate, and a group such as "Team: ...;" gives its
  // members without the group name. Empty entries vanish between commas and at the end, but "<>"
  // before a semicolon stays as an empty item.
  const std::pair<std::string_view, Items_> cases[] = {
      {"a@x.de,b@y.de", {{"a@x.de", ""}, {"b@y.de", ""}}},
      {"a@x.de, b@y.de ,  c@z.de", {{"a@x.de", ""}, {"b@y.de", ""}, {"c@z.de", ""}}},
      {"\"Doe, John\" <j@x.de>, b@y.de", {{"j@x.de", "Doe, John"}, {"b@y.de", ""}}},
      {"Team: a@x.de, b@y.de;", {{"a@x.de", ""}, {"b@y.de", ""}}},
      {"a@x.de (comment, with comma), b@y.de", {{"a@x.de", ""}, {"b@y.de", ""}}},
      {"a@x.de,,<>, ,b@y.de,<>", {{"a@x.de", ""}, {"b@y.de", ""}}},
      {"<>;a@x.de", {{"", ""}, {"a@x.de", ""}}},
      {"Max Mustermann<max@x.de>", {{"max@x.de", "Max Mustermann"}}},
      {"single@x.de", {{"single@x.de", ""}}},
      {"   ", {}},
      {"\"unclosed, quote", {}},
      {"(unclosed, comment", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Items(text), expected) << text;
}

TEST(AddressListTest, TellsWhetherAQuoteOrCommentWasLeftOpen) {
  const std::pair<std::string_view, TAddressTextEnd> cases[] = {
      {"", TAddressTextEnd::Closed},
      {"a@x.de", TAddressTextEnd::Closed},
      {"\"Doe, John\" <j@x.de> (Chef), b@y.de", TAddressTextEnd::Closed},
      {"\"Max \\\" M\" <m@x.de>", TAddressTextEnd::Closed},
      {"a@x.de, \"Mueller <b@x.de>, c@x.de", TAddressTextEnd::OpenQuote},
      {"\"Max \\\"<m@x.de>", TAddressTextEnd::OpenQuote},
      {"Mueller (Sales <b@x.de>, c@x.de", TAddressTextEnd::OpenComment},
      {"a@x.de ((nested) comment", TAddressTextEnd::OpenComment},
  };
  for (const auto& [text, end] : cases) {
    TVqEMailAddressList list;
    EXPECT_EQ(list.SetAddressesText(text), end) << text;
  }
}

TEST(AddressListTest, FormatsItemsJoinedAndRoundTrips) {
  TVqEMailAddressList list;
  list.SetAddressesText("\"Doe, John\" <j@x.de>,b@y.de, Max Mustermann <max@x.de>");
  std::string text = list.AddressesText();
  // The input has a comma without a blank; the output joins with ", " throughout. Parsing that
  // output again must give the same text.
  EXPECT_EQ(text, "\"Doe, John\" <j@x.de>, b@y.de, Max Mustermann <max@x.de>");
  TVqEMailAddressList again;
  again.SetAddressesText(text);
  EXPECT_EQ(again.AddressesText(), text);
}

TEST(AddressListTest, ArbitraryBytesNeverCrash) {
  std::string junk;
  // Picks from 15 characters that mean something to the parser, plus two letters' worth of plain
  // text among them. As 7919 % 15 is 14, the index steps backwards (0, 14, 13, ...) and i / 13
  // shifts it now and then; the result is the same in every run.
  for (int i = 0; i < 6000; ++i) junk += "\"\\()<>@,;:. \tab"[(i * 7919 + i / 13) % 15];
  // The slices overlap, starting every 61 bytes and 200 long, so quotes and comments are cut at
  // many places. substr shortens the last ones, down to 22 bytes at 5978. Nothing is compared;
  // returning at all is the test.
  for (size_t cut = 0; cut < junk.size(); cut += 61) {
    TVqEMailAddressList list;
    list.SetAddressesText(junk.substr(cut, 200));
    (void)list.AddressesText();
  }
}

}  // namespace
