/*
 * Looks up strings and string arrays by key in JSON text, decoding escapes, and expects no value
 * for a number, a missing key or an unterminated string.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/JsonStrings.h"

namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(JsonStringsTest, ReadsStringsAndArraysOfAFlatObject) {
  const std::string json = R"({"size": 12, "nested": {"mail_from": "x"}, "mail_from": "J\u00f6rg \"J\" <j@b>\\",)"
                           R"( "rcpt_tos": ["a@b", "\ud83d\ude00@c", "\/\t"], "none": []})";
  EXPECT_THAT(JsonStringValue(json, "mail_from"), Optional(std::string("J\xC3\xB6rg \"J\" <j@b>\\")));
  EXPECT_THAT(JsonStringArray(json, "rcpt_tos"), Optional(ElementsAre("a@b", "\xF0\x9F\x98\x80@c", "/\t")));
  EXPECT_THAT(JsonStringArray(json, "none"), Optional(ElementsAre()));
  EXPECT_EQ(JsonStringValue(json, "size"), std::nullopt);
  EXPECT_EQ(JsonStringValue(json, "missing"), std::nullopt);
  EXPECT_EQ(JsonStringValue(R"({"mail_from": "unterminated)", "mail_from"), std::nullopt);
}

}  // namespace
