/*
 * Checks IsDarkColorScheme on palettes that set only window and window-text colours: near-black
 * behind white text is dark, light grey behind black text is not.
 */
#include "system_theme.hpp"

#include <gtest/gtest.h>

#include <QPalette>

namespace halvane::host {
namespace {

QPalette WindowColours(const QColor& window, const QColor& text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(IsDarkColorScheme, DarkWhenTheWindowIsDarkerThanItsText) {
    EXPECT_TRUE(IsDarkColorScheme(WindowColours(QColor(0x20, 0x20, 0x24), Qt::white)));
    EXPECT_FALSE(IsDarkColorScheme(WindowColours(QColor(0xef, 0xef, 0xef), Qt::black)));
}

}  // namespace
}  // namespace halvane::host
