// Turning the gateway's bytes into text: replacement of broken UTF-8 and Unicode white space.
#include "http/text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace halvane::engine::text {
namespace {

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubsequenceOnce)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"\u00e9\u20ac\U0001F600", "\u00e9\u20ac\U0001F600"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xE2\x82", "\uFFFD"},                      // cut off at the end
        {"\xE2\x82\r\n", "\uFFFD\r\n"},              // cut off before a line end, which stays
        {"\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},      // overlong lead: every byte on its own
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},      // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF0\x9F\x98" "x", "\uFFFDx"},
        {std::string("\0", 1), std::string("\0", 1)},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(decode_utf8_lossy(bytes), text) << testing::PrintToString(bytes);
    }
}

TEST(WhiteSpace, UnicodeWhiteSpaceIsTrimmedAndSplitOn)
{
    EXPECT_EQ(trim_white_space(" \t\u00a0\u3000value\u2003x \r\n\u0085"), "value\u2003x");
    EXPECT_EQ(trim_white_space(" \t "), "");
    EXPECT_EQ(trim_white_space("\uFFFD"), "\uFFFD");
    EXPECT_EQ(split_white_space("  HTTP/1.1\u00a0200\t\tOK "), (std::vector<std::string_view>{"HTTP/1.1", "200", "OK"}));
    EXPECT_TRUE(split_white_space(" \u2028 ").empty());
}

TEST(ParseUnsigned, AcceptsDigitsOfItsBaseWithOptionalPlusWithinTheLimit)
{
    const auto u16 = std::numeric_limits<std::uint16_t>::max();
    const auto u64 = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(parse_unsigned("65535", 10, u16), 65535u);
    EXPECT_EQ(parse_unsigned("+007", 10, u16), 7u);
    EXPECT_EQ(parse_unsigned("65536", 10, u16), std::nullopt);
    EXPECT_EQ(parse_unsigned("18446744073709551615", 10, u64), u64);
    EXPECT_EQ(parse_unsigned("18446744073709551616", 10, u64), std::nullopt);
    EXPECT_EQ(parse_unsigned("fFfFfFfFfFfFfFfF", 16, u64), u64);
    EXPECT_EQ(parse_unsigned("00000000000000000000001", 16, u64), 1u);
    for (const auto* bad : {"", "+", "-", "-1", "++1", " 1", "1 ", "a", "1.0"}) {
        EXPECT_EQ(parse_unsigned(bad, 10, u64), std::nullopt) << bad;
    }
    EXPECT_EQ(parse_unsigned("g", 16, u64), std::nullopt);
}

}  // namespace
}  // namespace halvane::engine::text
