#pragma once

#include <QColor>
#include <QCoroTask>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "l10n/app_localizations.hpp"
#include "router/app_router.hpp"
#include "widgets/app_dialog.hpp"
#include "widgets/messenger.hpp"

class QQmlEngine;

namespace halvane::ui {

class SavedSettings;

// The state of the root component TessmoorApp: the router (made once), the current locale with its
// string table, and the theme. The QML frame reads it as the context property "appState".
class TessmoorAppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(QVariantMap strings READ strings NOTIFY localeChanged)
    Q_PROPERTY(QVariantMap accessibleNames READ accessibleNames NOTIFY localeChanged)
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    Q_PROPERTY(QObject* messenger READ messengerObject CONSTANT)
    Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QColor seedColor READ seedColor CONSTANT)
    Q_PROPERTY(int themeAnimationDuration READ themeAnimationDuration CONSTANT)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
    Q_PROPERTY(QString brandFontFamily READ brandFontFamily CONSTANT)

public:
    static constexpr const char* kContextPropertyName = "appState";

    // Installs the error hooks, registers the display font, builds the router and starts restoring
    // the saved language.
    TessmoorAppState(QQmlEngine& engine, SavedSettings& settings, QObject* parent = nullptr);

    // The frame above a screen (an object built by the frame's QML), or null.
    static TessmoorAppState* of(QObject* screen);

    // TessmoorApp.setLocale: switches the frame above `screen` to `locale` at once and saves the
    // language code under "app_locale" without waiting. Outside a frame nothing happens.
    static void setLocale(QObject* screen, const QLocale& locale);
    // The same from QML, with "en_US" or "zh_CN".
    Q_INVOKABLE void switchLocale(const QString& localeName);

    const QLocale& locale() const { return locale_; }
    QString localeName() const { return locale_.name(); }
    const AppLocalizations& localizations() const { return localizations_; }
    QVariantMap strings() const { return localizations_.allTexts(); }
    QVariantMap accessibleNames() const { return localizations_.allAccessibleNames(); }
    AppRouter* router() const { return router_.get(); }
    // The app-wide messenger: its bars outlive the screens that show them.
    Messenger& messenger() { return messenger_; }
    // The dialogs that screens await, one at a time above every page.
    AppDialogs& dialogs() { return dialogs_; }

    QString title() const;
    QColor seedColor() const;
    int themeAnimationDuration() const { return 200; }
    QStringList supportedLocales() const;
    // The family of the product name's display font, as its registration named it.
    QString brandFontFamily() const { return brandFontFamily_; }

    // Reads "app_locale" and applies it while the frame still exists.
    QCoro::Task<void> _restoreLocale();

signals:
    void localeChanged();

private:
    void applyLocale(const QLocale& locale);
    QObject* routerObject() const { return router_.get(); }
    QObject* messengerObject() { return &messenger_; }
    QObject* dialogsObject() { return &dialogs_; }

    SavedSettings& settings_;
    QString brandFontFamily_;
    QLocale locale_;
    AppLocalizations localizations_;
    std::unique_ptr<AppRouter> router_;
    Messenger messenger_;
    AppDialogs dialogs_;
};

}  // namespace halvane::ui
