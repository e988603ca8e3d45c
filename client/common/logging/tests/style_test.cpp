/*
 * Checks that parse_style matches letter case exactly and that an explicit choice overrides the
 * console, TERM and NO_COLOR checks.
 */
#include "style.hpp"

#include <gtest/gtest.h>

namespace halvane::logging {
namespace {

TEST(Style, Choice)
{
    EXPECT_EQ(parse_style("always"), ColourChoice::Always);
    EXPECT_EQ(parse_style("never"), ColourChoice::Never);
    // Matching is case-sensitive, so "Always" falls to Auto.
    EXPECT_EQ(parse_style("Always"), ColourChoice::Auto);
    EXPECT_EQ(parse_style(std::nullopt), ColourChoice::Auto);
}

TEST(Style, AutomaticColourOnlyOnAPlainConsole)
{
    // Always wins even off a console, with TERM set to "dumb" and NO_COLOR set.
    EXPECT_TRUE(colour_enabled(ColourChoice::Always, false, "dumb", true));
    EXPECT_FALSE(colour_enabled(ColourChoice::Never, true, "xterm", false));
    EXPECT_TRUE(colour_enabled(ColourChoice::Auto, true, "xterm", false));
    // An absent TERM does not count as "dumb".
    EXPECT_TRUE(colour_enabled(ColourChoice::Auto, true, std::nullopt, false));
    EXPECT_FALSE(colour_enabled(ColourChoice::Auto, false, "xterm", false));
    EXPECT_FALSE(colour_enabled(ColourChoice::Auto, true, "dumb", false));
    EXPECT_FALSE(colour_enabled(ColourChoice::Auto, true, "xterm", true));
}

}  // namespace
}  // namespace halvane::logging
