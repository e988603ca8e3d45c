#include "utf8.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace halvane::system
