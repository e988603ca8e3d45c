/*
 * Checks ConstrainSize, which fits a requested window size to a width-to-height ratio and a
 * minimum size, using the previous size to choose which side leads.
 */
#include "plugins/window_constraints.hpp"

#include <gtest/gtest.h>

namespace halvane::host {
namespace {

// The main window's rules: width to height 0.63, at least 315 x 500.
const SizeConstraints kMainWindow{0.63, QSize(315, 500)};

TEST(ConstrainSize, TheSideThatMovedMoreLeads) {
    struct Case {
        const char* name;
        QSize requested;
        QSize previous;
        QSize expected;
    };
    const Case cases[] = {
        {"wider", {700, 763}, {482, 763}, {700, 1111}},
        {"taller", {482, 1000}, {482, 763}, {630, 1000}},
        {"both, width more", {800, 800}, {482, 763}, {800, 1270}},
        {"within a pixel of the ratio", {482, 764}, {400, 700}, {482, 764}},
        {"no previous size: width leads", {630, 630}, {}, {630, 1000}},
        {"below the minimum grows along the ratio", {100, 100}, {482, 763}, {315, 500}},
        {"narrow but tall enough", {200, 700}, {482, 700}, {315, 500}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConstrainSize(c.requested, c.previous, kMainWindow), c.expected) << c.name;
    }
}

TEST(ConstrainSize, EachRuleAlone) {
    EXPECT_EQ(ConstrainSize({100, 900}, {}, {0, QSize(315, 500)}), QSize(315, 900));
    // Both sides moved by 100 and the width leads on the tie: 100 / 2.0 gives a height of 50.
    EXPECT_EQ(ConstrainSize({100, 100}, {200, 200}, {2.0, QSize()}), QSize(100, 50));
    EXPECT_EQ(ConstrainSize({123, 456}, {}, {}), QSize(123, 456));
}

}  // namespace
}  // namespace halvane::host
