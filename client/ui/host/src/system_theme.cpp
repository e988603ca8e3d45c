/*
 * Reads the application palette to tell whether the desktop scheme is dark, comparing window and
 * text lightness, and sets the window's title-bar variant to match.
 */
#include "system_theme.hpp"

#include <QGuiApplication>
#include <QPalette>

#include "window_layer/native_window.hpp"

namespace halvane::host {

bool IsDarkColorScheme(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void ApplySystemTheme(QWindow& window) {
    SetDarkTitleBar(window, IsDarkColorScheme(QGuiApplication::palette()));
}

}  // namespace halvane::host
