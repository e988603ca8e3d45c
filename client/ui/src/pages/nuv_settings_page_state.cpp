/*
 * Holds the settings screen's state for QML. When the page is complete, it binds to the frame,
 * notes which router page it is and starts reading the saved values. loadSavedState reads in two
 * rounds and publishes the sign-in state before the profile. Each round is dropped if the page has
 * been disposed or destroyed in the meantime. The tab choice, the launch-on-startup and
 * connect-on-launch switches, the language rows and the article links each act through the shared
 * context or the router, and the switches then emit changed. Without a frame, routing and bars do
 * nothing, and the texts fall back to US English.
 */
#include "pages/nuv_settings_page_state.hpp"

#include "app.hpp"
#include "constants/settings_keys.hpp"
#include "pages/privacy_page_state.hpp"
#include "router/app_router.hpp"
#include "app_context.hpp"
#include "errors/error_reporter.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

bool stillShown(const QPointer<NuvSettingsPageState>& self) { return self && self->isShown(); }

// A saved text, trimmed; empty when absent.
QString trimmedText(const std::optional<QString>& value) { return value.value_or(QString()).trimmed(); }

// The saved values the account tab shows, read one after another.
struct SavedAccount {
    // True for a non-empty token, or for a saved username and password.
    bool loggedIn = false;
    bool connectOnLaunch = false;
};

// The four reads run in a fixed order, and the first failure ends the task. A non-empty token is
// enough to count as signed in. Without one, the trimmed username and the untrimmed password must
// both be non-empty: no token, " bob " and "" means signed out.
QCoro::Task<SettingsResult<SavedAccount>> readSignInState(SavedSettings& settings) {
    auto token = co_await settings.getString(key(settings_keys::kToken));
    if (!token) {
        co_return std::unexpected(token.error());
    }
    auto username = co_await settings.getString(key(settings_keys::kUsername));
    if (!username) {
        co_return std::unexpected(username.error());
    }
    auto password = co_await settings.getString(key(settings_keys::kPassword));
    if (!password) {
        co_return std::unexpected(password.error());
    }
    auto connectOnLaunch = co_await settings.getBool(key(settings_keys::kConnectOnLaunch));
    if (!connectOnLaunch) {
        co_return std::unexpected(connectOnLaunch.error());
    }
    const bool signedIn = !token->value_or(QString()).isEmpty() ||
                          (!trimmedText(*username).isEmpty() && !password->value_or(QString()).isEmpty());
    co_return SavedAccount{signedIn, connectOnLaunch->value_or(false)};
}

// The nickname and the avatar are trimmed; the end text is kept as stored.
struct SavedProfile {
    QString subscriptionEnd;
    QString nickname;
    QString avatarUrl;
};

QCoro::Task<SettingsResult<SavedProfile>> readProfile(SavedSettings& settings) {
    auto end = co_await settings.getString(key(settings_keys::kSubscriptionEndTime));
    if (!end) {
        co_return std::unexpected(end.error());
    }
    auto nickname = co_await settings.getString(key(settings_keys::kUserNickname));
    if (!nickname) {
        co_return std::unexpected(nickname.error());
    }
    auto avatar = co_await settings.getString(key(settings_keys::kUserAvatar));
    if (!avatar) {
        co_return std::unexpected(avatar.error());
    }
    co_return SavedProfile{end->value_or(QString()), trimmedText(*nickname), trimmedText(*avatar)};
}

// The line under the name, in the language of the moment it is made.
std::optional<QString> subscriptionNoteFor(bool loggedIn, const QString& end, bool chinese) {
    // There is no note when signed out or when no end text is saved.
    if (!loggedIn || end.isEmpty()) {
        return std::nullopt;
    }
    // An end text containing this marker gets the fixed permanent label. Any other end text is
    // appended unchanged, so "X" becomes "Subscribed until X".
    if (end.contains(QStringLiteral("永久"))) {
        return chinese ? QStringLiteral("永久订阅") : QStringLiteral("Permanent subscription");
    }
    return (chinese ? QStringLiteral("订阅到 ") : QStringLiteral("Subscribed until ")) + end;
}

}  // namespace

QUrl settingsPageUrl() { return pageUrl(QStringLiteral("NuvSettingsPage.qml")); }

// The settings page is pushed on top of the current one.
void openSettingsPage(AppRouter& router) { router.push(settingsPageUrl()); }

// The frame stays null until componentComplete looks it up.
NuvSettingsPageState::NuvSettingsPageState(QObject* parent) : QObject(parent), context_(&AppContext::current()) {}

NuvSettingsPageState::NuvSettingsPageState(TessmoorAppState* frame, QObject* parent)
    : QObject(parent), frame_(frame), context_(&AppContext::current()) {}

NuvSettingsPageState::~NuvSettingsPageState() { dispose(); }

void NuvSettingsPageState::componentComplete() {
    frame_ = TessmoorAppState::of(this);
    setUp();
}

void NuvSettingsPageState::setUp() {
    if (frame_) {
        // Every text follows the frame's language; the subscription line keeps its own.
        connect(frame_, &TessmoorAppState::localeChanged, this, &NuvSettingsPageState::changed);
        // Texts read before the frame was connected are read again.
        emit changed();
    }
    // Built as the page on top.
    if (AppRouter* shownRouter = router()) {
        // Kept so that leave() closes this page by its id, whatever is on top by then.
        pageId_ = shownRouter->topPageId();
    }
    // The version block was read when the user interface started.
    appVersion_ = context_->version.productVersion;
    // Started, not awaited; the values arrive through changed.
    loadSavedState();
}

// Only the flag is cleared; pending tasks check it after each wait.
void NuvSettingsPageState::dispose() { shown_ = false; }

QCoro::Task<void> NuvSettingsPageState::loadSavedState() {
    QPointer<NuvSettingsPageState> self(this);
    SavedSettings& settings = *context_->settings;
    const auto account = co_await readSignInState(settings);
    if (!account) {
        handleUncaughtError(account.error());
        co_return;
    }
    if (!stillShown(self)) {
        co_return;
    }
    // The sign-in state is published before the profile is read, so the sign button updates first.
    loggedIn_ = account->loggedIn;
    connectOnLaunch_ = account->connectOnLaunch;
    emit changed();

    const auto profile = co_await readProfile(settings);
    if (!profile) {
        handleUncaughtError(profile.error());
        co_return;
    }
    if (!stillShown(self)) {
        co_return;
    }
    nickname_ = profile->nickname;
    avatarUrl_ = profile->avatarUrl;
    // The note uses the sign-in state from the first round and the language of this moment. It is
    // not rebuilt afterwards.
    subscriptionNote_ = subscriptionNoteFor(loggedIn_, profile->subscriptionEnd, chinese());
    emit changed();
}

// Accepts only indices from account through about. The current tab, or any other value, is ignored
// and emits nothing.
void NuvSettingsPageState::selectTab(int tab) {
    if (tab < static_cast<int>(PreferencesTab::account) || tab > static_cast<int>(PreferencesTab::about) ||
        tab == selectedTabIndex()) {
        return;
    }
    selectedTab_ = static_cast<PreferencesTab>(tab);
    emit selectedTabChanged();
}

// Closes the page recorded in setUp; without a router, nothing happens.
void NuvSettingsPageState::leave() {
    if (AppRouter* shownRouter = router()) {
        shownRouter->closePage(pageId_);
    }
}

// Only a ticked row changes the frame's locale; unticking does nothing.
void NuvSettingsPageState::setLanguageRow(const QString& localeName, bool ticked) {
    if (ticked && frame_) {
        TessmoorAppState::setLocale(frame_, QLocale(localeName));
    }
}

// This runs synchronously. A missing registration becomes an error. The registration is changed
// even when the page is no longer shown, but the outcome is reflected only while it is shown. On
// failure, the switch keeps its old value and a bar shows the error.
void NuvSettingsPageState::_toggleLaunchOnStartup(bool mark) {
    const std::optional<LaunchAtStartup>& registration = context_->launchAtStartup;
    const SettingsResult<void> done =
        !registration ? std::unexpected(QStringLiteral("start at logon is not available"))
                      : (mark ? registration->enable() : registration->disable());
    if (!shown_) {
        return;
    }
    if (!done) {
        showPlainBar(done.error());
        return;
    }
    launchOnStartup_ = mark;
    emit changed();
}

// The switch changes only after the save succeeds and only while the page is shown. A failed save
// goes to the uncaught-error hook.
QCoro::Task<void> NuvSettingsPageState::saveConnectOnLaunch(bool mark) {
    QPointer<NuvSettingsPageState> self(this);
    const auto saved = co_await context_->settings->setBool(key(settings_keys::kConnectOnLaunch), mark);
    if (!saved) {
        handleUncaughtError(saved.error());
        co_return;
    }
    if (stillShown(self)) {
        self->connectOnLaunch_ = mark;
        emit self->changed();
    }
}

void NuvSettingsPageState::openArticle(const QString& pageId) {
    if (AppRouter* shownRouter = router()) {
        showPrivacyPage(*shownRouter, pageId);
    }
}

// An em dash stands in when the version is unknown.
QString NuvSettingsPageState::versionText() const { return appVersion_.value_or(QStringLiteral("—")); }

QString NuvSettingsPageState::displayName() const {
    // An absent or empty nickname shows the guest label.
    return nickname_.value_or(QString()).isEmpty() ? strings().settingsGuestLabel() : *nickname_;
}

QUrl NuvSettingsPageState::avatarSource() const {
    const QString avatar = avatarUrl_.value_or(QString());
    // Without a saved avatar, the default image from the web site is used.
    return QUrl(avatar.isEmpty() ? context_->webBaseUrl + QStringLiteral("/assets/dist/images/default-avatar.png")
                                 : avatar);
}

QString NuvSettingsPageState::signButtonText() const {
    return loggedIn_ ? strings().settingsSignOut() : strings().signIn();
}

bool NuvSettingsPageState::chinese() const {
    return canonicalLanguageCode(strings().locale()) == QLatin1String("zh");
}

void NuvSettingsPageState::showPlainBar(const QString& text) {
    if (Messenger* bars = messenger()) {
        bars->showBar(MessageBar::plain(text));
    }
}

AppRouter* NuvSettingsPageState::router() const { return frame_ ? frame_->router() : nullptr; }

Messenger* NuvSettingsPageState::messenger() const { return frame_ ? &frame_->messenger() : nullptr; }

const AppLocalizations& NuvSettingsPageState::strings() const {
    // The fallback is built once and then shared by every page without a frame.
    static const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedStates));
    return frame_ ? frame_->localizations() : english;
}

}  // namespace halvane::ui
