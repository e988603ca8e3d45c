// The gateway's text: Unicode white space and numbers.
#include "http/text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace halvane::engine::text {
namespace {

TEST(WhiteSpace, UnicodeWhiteSpaceIsTrimmedAndSplitOn)
{
    // Trimming removes Unicode white space such as U+00A0, U+3000 and U+0085 from both ends but
    // keeps U+2003 between the words.
    EXPECT_EQ(trim_white_space(" \t\u00a0\u3000value\u2003x \r\n\u0085"), "value\u2003x");
    EXPECT_EQ(trim_white_space(" \t "), "");
    // U+FFFD is not white space, so it survives.
    EXPECT_EQ(trim_white_space("\uFFFD"), "\uFFFD");
    EXPECT_EQ(split_white_space("  HTTP/1.1\u00a0200\t\tOK "), (std::vector<std::string_view>{"HTTP/1.1", "200", "OK"}));
    // A line separator alone counts as white space and leaves no fields.
    EXPECT_TRUE(split_white_space(" \u2028 ").empty());
}

TEST(ParseUnsigned, AcceptsDigitsOfItsBaseWithOptionalPlusWithinTheLimit)
{
    const auto u16 = std::numeric_limits<std::uint16_t>::max();
    const auto u64 = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(parse_unsigned("65535", 10, u16), 65535u);
    EXPECT_EQ(parse_unsigned("+007", 10, u16), 7u);
    // 65536 is one past the 16-bit limit, so it is rejected rather than wrapped.
    EXPECT_EQ(parse_unsigned("65536", 10, u16), std::nullopt);
    EXPECT_EQ(parse_unsigned("18446744073709551615", 10, u64), u64);
    EXPECT_EQ(parse_unsigned("18446744073709551616", 10, u64), std::nullopt);
    EXPECT_EQ(parse_unsigned("fFfFfFfFfFfFfFfF", 16, u64), u64);
    // Leading zeros do not count toward the limit: 23 hex digits still give 1.
    EXPECT_EQ(parse_unsigned("00000000000000000000001", 16, u64), 1u);
    // Only one leading plus is allowed; minus signs, surrounding spaces, letters outside the base
    // and fractions all fail.
    for (const auto* bad : {"", "+", "-", "-1", "++1", " 1", "1 ", "a", "1.0"}) {
        EXPECT_EQ(parse_unsigned(bad, 10, u64), std::nullopt) << bad;
    }
    EXPECT_EQ(parse_unsigned("g", 16, u64), std::nullopt);
}

}  // namespace
}  // namespace halvane::engine::text
