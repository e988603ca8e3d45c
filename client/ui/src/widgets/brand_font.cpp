/*
 * Registers the embedded display font once and returns its family, or a generic sans family when
 * that fails.
 */
#include "widgets/brand_font.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace halvane::ui {

namespace {

QString registeredFamily(const QString& fontFile) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    // A negative id means registration failed, so no families are looked up.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("sans-serif") : families.first();
}

}  // namespace

QString registerBrandFont() {
    static const QString family = registeredFamily(QString::fromLatin1(kBrandFontResource));
    return family;
}

}  // namespace halvane::ui
