#include "utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace halvane::system {
namespace {

TEST(Utf8, ValidityTable)
{
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xe4\xb8\xad\xe6\x96\x87", true},      // two CJK characters
        {"\xf0\x9f\x98\x80", true},              // U+1F600
        {"\xc0\xaf", false},                     // over-long "/"
        {"\xed\xa0\x80", false},                 // a surrogate
        {"\xf4\x90\x80\x80", false},             // past U+10FFFF
        {"\xe4\xb8", false},                     // cut short
        {"\x80", false},                         // a lone continuation byte
        {"ok\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.text), c.valid) << c.text;
    }
}

TEST(Utf8, AnInvalidByteIsSkippedAlone)
{
    const std::string text = "\xe4\xb8" "a";
    std::size_t position = 0;
    EXPECT_FALSE(next_code_point(text, position));
    EXPECT_EQ(position, 1u);
    EXPECT_FALSE(next_code_point(text, position));
    EXPECT_EQ(next_code_point(text, position), U'a');
    EXPECT_EQ(position, 3u);
}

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
        EXPECT_EQ(decode_utf8_lossy(bytes), text) << ::testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace halvane::system
