#pragma once

#include <QString>

namespace halvane::ui {

// Where app.so embeds the display font of the product name, when the build had it.
inline constexpr const char* kBrandFontResource = ":/halvane/fonts/Orbitron-Bold.woff";

// The font family to draw the product name in (bold): the embedded display font, loaded on the
// first call, or a plain sans family when it is not there or cannot be read.
QString brandFontFamily(const QString& fontFile = QString::fromLatin1(kBrandFontResource));

}  // namespace halvane::ui
