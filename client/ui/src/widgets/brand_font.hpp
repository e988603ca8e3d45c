#pragma once

#include <QString>

namespace halvane::ui {

// Where app.so embeds the display font of the product name, when the build had it.
inline constexpr const char* kBrandFontResource = ":/halvane/fonts/Orbitron-Bold.woff";

// Registers the embedded display font with the application's fonts on the first call (the frame
// makes it when the user interface starts, so every screen finds the font) and returns the family
// that the registration gave it; a plain sans family when the font is not there or cannot be read.
// Later calls return the same family.
QString registerBrandFont();

}  // namespace halvane::ui
