#pragma once

class QPalette;
class QWindow;

namespace halvane::host {

// Whether the desktop's colours are a dark scheme. Qt 6.4 has no colour-scheme query; the
// platform theme hands the desktop's scheme over as the application palette, whose window colour
// is darker than its text exactly when the scheme is dark.
bool IsDarkColorScheme(const QPalette& palette);

// Gives the window a dark title bar when the desktop's colour scheme is dark, else a light one.
void ApplySystemTheme(QWindow& window);

}  // namespace halvane::host
