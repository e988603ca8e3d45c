#include "widgets/brand_font.hpp"

#include <QFontDatabase>
#include <QHash>

namespace halvane::ui {

QString brandFontFamily(const QString& fontFile) {
    static QHash<QString, QString> loaded;
    if (auto known = loaded.constFind(fontFile); known != loaded.cend()) {
        return *known;
    }
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    const QString family = families.isEmpty() ? QStringLiteral("sans-serif") : families.first();
    loaded.insert(fontFile, family);
    return family;
}

}  // namespace halvane::ui
