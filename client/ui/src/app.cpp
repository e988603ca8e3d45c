/*
 * Holds the frame's state for QML. The constructor hooks the engine's errors, builds the router,
 * closes any open dialog whenever the router moves, then starts _restoreLocale. setLocale finds
 * the frame above a screen through of, applies the locale at once and saves its language code in
 * the background. applyLocale alone reloads the string table, sets the default locale and signals
 * localeChanged.
 */
#include "app.hpp"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "constants/app_constants.hpp"
#include "constants/settings_keys.hpp"
#include "errors/error_reporter.hpp"
#include "settings/saved_settings.hpp"
#include "widgets/brand_font.hpp"

namespace halvane::ui {

namespace {

// These are the two locales the frame switches between; any saved code other than "zh" restores
// English.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kChinese(QLocale::Chinese, QLocale::China);

// A failure to save goes to the uncaught-error hook, since setLocale never waits for this task.
QCoro::Task<void> saveLanguage(SavedSettings& settings, QString languageCode) {
    auto saved = co_await settings.setString(QString::fromLatin1(settings_keys::kAppLocale), languageCode);
    if (!saved) {
        handleUncaughtError(saved.error());
    }
}

}  // namespace

TessmoorAppState::TessmoorAppState(QQmlEngine& engine, SavedSettings& settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      brandFontFamily_(registerBrandFont()),
      locale_(kEnglish),
      localizations_(kEnglish) {
    registerGlobalErrorHandler(engine);
    router_ = AppRouter::createRouter();
    // A dialog belongs to the page it was asked over; once that page is left, its buttons could
    // only act for a screen that is no longer there.
    const auto dismissDialog = [this] { dialogs_.dismiss(); };
    connect(router_.get(), &AppRouter::stackReplaced, this, dismissDialog);
    connect(router_.get(), &AppRouter::pagePushed, this, dismissDialog);
    connect(router_.get(), &AppRouter::pagePopped, this, dismissDialog);
    _restoreLocale();
}

// The QObject parent chain is searched first. After that, the screen's QML contexts are climbed,
// looking for the "appState" context property.
TessmoorAppState* TessmoorAppState::of(QObject* screen) {
    for (QObject* object = screen; object; object = object->parent()) {
        if (auto* state = qobject_cast<TessmoorAppState*>(object)) {
            return state;
        }
    }
    for (QQmlContext* context = screen ? QQmlEngine::contextForObject(screen) : nullptr; context;
         context = context->parentContext()) {
        QObject* property = context->contextProperty(QString::fromLatin1(kContextPropertyName)).value<QObject*>();
        if (auto* state = qobject_cast<TessmoorAppState*>(property)) {
            return state;
        }
    }
    return nullptr;
}

void TessmoorAppState::setLocale(QObject* screen, const QLocale& locale) {
    if (TessmoorAppState* state = of(screen)) {
        state->applyLocale(locale);
        // The save still runs when applyLocale found the locale unchanged.
        saveLanguage(state->settings_, canonicalLanguageCode(locale));
    }
}

void TessmoorAppState::switchLocale(const QString& localeName) { setLocale(this, QLocale(localeName)); }

void TessmoorAppState::applyLocale(const QLocale& locale) {
    // Setting the same locale again emits nothing, so bindings are not re-evaluated.
    if (locale == locale_) {
        return;
    }
    locale_ = locale;
    localizations_ = AppLocalizationsDelegate::load(locale);
    // The controls' own texts and formats follow the frame's language.
    QLocale::setDefault(locale);
    emit localeChanged();
}

QCoro::Task<void> TessmoorAppState::_restoreLocale() {
    // The guarded pointer turns null if the frame is destroyed while the read is pending. The
    // settings reference is taken before the await, so no member is read after it.
    QPointer<TessmoorAppState> self(this);
    SavedSettings& settings = settings_;
    auto saved = co_await settings.getString(QString::fromLatin1(settings_keys::kAppLocale));
    if (!saved) {
        handleUncaughtError(saved.error());
        co_return;
    }
    // Nothing saved, or an empty value, keeps the English locale set at construction.
    if (!self || !saved->has_value() || (*saved)->isEmpty()) {
        co_return;
    }
    self->applyLocale(**saved == QLatin1String("zh") ? kChinese : kEnglish);
}

QString TessmoorAppState::title() const { return QString::fromLatin1(kAppTitle); }

QColor TessmoorAppState::seedColor() const { return QColor::fromRgba(kThemeSeedColor); }

QStringList TessmoorAppState::supportedLocales() const { return {kEnglish.name(), kChinese.name()}; }

}  // namespace halvane::ui
