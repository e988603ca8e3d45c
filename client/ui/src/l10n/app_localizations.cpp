/*
 * Implements the string table. pick chooses the Chinese or English text by the locale's lower-case
 * language code, and the X-macros expand each key into one map entry for the screens.
 */
#include "l10n/app_localizations.hpp"

#include <QVariantMap>

namespace halvane::ui {

QString canonicalLanguageCode(const QLocale& locale) {
    return QLocale::languageToCode(locale.language()).toLower();
}

QString AppLocalizations::pick(const char* english, const char* chinese) const {
    return QString::fromUtf8(canonicalLanguageCode(locale_) == QLatin1String("zh") ? chinese : english);
}

// Each entry calls the key's getter, so the map holds the texts of this table's locale.
#define HALVANE_STRING_ENTRY(key, english, chinese) texts.insert(QStringLiteral(#key), key());

QVariantMap AppLocalizations::allTexts() const {
    QVariantMap texts;
    HALVANE_APP_STRINGS(HALVANE_STRING_ENTRY)
    return texts;
}

QVariantMap AppLocalizations::allAccessibleNames() const {
    QVariantMap texts;
    HALVANE_ACCESSIBLE_NAMES(HALVANE_STRING_ENTRY)
    return texts;
}

#undef HALVANE_STRING_ENTRY

// A locale whose language is neither "en" nor "zh" is unsupported, even though pick would still
// serve it English.
bool AppLocalizationsDelegate::isSupported(const QLocale& locale) {
    const QString code = canonicalLanguageCode(locale);
    return code == QLatin1String("en") || code == QLatin1String("zh");
}

}  // namespace halvane::ui
