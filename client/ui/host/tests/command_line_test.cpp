#include "command_line.hpp"

#include <gtest/gtest.h>

namespace halvane::host {
namespace {

using namespace std::string_view_literals;

TEST(SplitCommandLine, EveryArgumentEndsWithAZeroByte) {
    EXPECT_EQ(SplitCommandLine("halvane\0"sv), (std::vector<std::string_view>{"halvane"}));
    EXPECT_EQ(SplitCommandLine("halvane\0two words\0\0last\0"sv),
              (std::vector<std::string_view>{"halvane", "two words", "", "last"}));
    // A command line cut short still yields its last, unterminated argument.
    EXPECT_EQ(SplitCommandLine("halvane\0cut"sv), (std::vector<std::string_view>{"halvane", "cut"}));
    EXPECT_TRUE(SplitCommandLine(""sv).empty());
}

TEST(ArgumentToUtf8, KeepsValidUtf8AndEmptiesEverythingElse) {
    struct Case {
        std::string_view argument;
        std::string_view expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"中文 and ü", "中文 and ü"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // outside the basic plane
        {"\xff\xfe", ""},                          // never valid in UTF-8
        {"ok\xc3", ""},                            // cut inside a sequence
        {"\xC0\xAF", ""},                          // overlong form of "/"
        {"\xED\xA0\x80", ""},                      // a lone surrogate, encoded
        {"\xF4\x90\x80\x80", ""},                  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArgumentToUtf8(c.argument), c.expected) << testing::PrintToString(std::string(c.argument));
    }
}

TEST(GetCommandLineArgumentsUtf8, LeavesOutTheProgramPath) {
    // The test binary runs without arguments of its own.
    EXPECT_TRUE(GetCommandLineArgumentsUtf8().empty());
}

}  // namespace
}  // namespace halvane::host
