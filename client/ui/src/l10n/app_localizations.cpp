#include "l10n/app_localizations.hpp"

#include <QVariantMap>

namespace halvane::ui {

QString canonicalLanguageCode(const QLocale& locale) {
    return QLocale::languageToCode(locale.language()).toLower();
}

QString AppLocalizations::pick(const char* english, const char* chinese) const {
    return QString::fromUtf8(canonicalLanguageCode(locale_) == QLatin1String("zh") ? chinese : english);
}

QVariantMap AppLocalizations::allTexts() const {
    QVariantMap texts;
#define HALVANE_STRING_ENTRY(key, english, chinese) texts.insert(QStringLiteral(#key), key());
    HALVANE_APP_STRINGS(HALVANE_STRING_ENTRY)
#undef HALVANE_STRING_ENTRY
    return texts;
}

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) {
    const QString code = canonicalLanguageCode(locale);
    return code == QLatin1String("en") || code == QLatin1String("zh");
}

}  // namespace halvane::ui
