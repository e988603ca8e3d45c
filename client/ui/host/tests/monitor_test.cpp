/*
 * Checks that ScaleToMonitor multiplies a 96-DPI origin and size by dpi/96 and drops the fraction,
 * for four monitor densities.
 */
#include "window_layer/monitor.hpp"

#include <gtest/gtest.h>

namespace halvane::host {
namespace {

TEST(ScaleToMonitor, ScalesOriginAndSizeByTheDpiAndTruncates) {
    struct Case {
        int dpi;
        QRect expected;
    };
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},  // 17.5 truncates towards zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleToMonitor(QPoint(10, 10), QSize(1280, 720), c.dpi), c.expected) << c.dpi;
    }
}

}  // namespace
}  // namespace halvane::host
