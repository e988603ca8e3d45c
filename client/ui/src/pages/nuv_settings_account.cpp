// What the settings screen's account tab does: signing in and out, the web site's FAQ and account
// pages, and the invitation link.

#include "api/sso_address.hpp"
#include "app.hpp"
#include "constants/routes.hpp"
#include "constants/settings_keys.hpp"
#include "pages/nuv_settings_page_state.hpp"
#include "router/app_router.hpp"
#include "api/api_service.hpp"
#include "app_context.hpp"
#include "settings/saved_credentials.hpp"
#include "errors/error_reporter.hpp"
#include "widgets/app_dialog.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

// Settings key names are Latin-1 C strings.
QString key(const char* name) { return QString::fromLatin1(name); }

bool stillShown(const QPointer<NuvSettingsPageState>& self) { return self && self->isShown(); }

// Only this dialog answer signs out; "cancel" or a dismissed dialog leaves everything as it was.
const QString kSignOutAnswer = QStringLiteral("signOut");

// The question before a sign-out, in the language of the moment it is asked.
DialogRequest signOutQuestion(const AppLocalizations& strings, bool chinese) {
    // The title comes from the localized strings, while the body and the button labels are picked
    // by the chinese flag.
    return {strings.settingsSignOut(),
            chinese ? QStringLiteral("确定要退出登录吗？") : QStringLiteral("Are you sure you want to sign out?"),
            {{chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"), QStringLiteral("cancel")},
             {chinese ? QStringLiteral("退出") : QStringLiteral("Sign Out"), kSignOutAnswer}}};
}

}  // namespace

// When signed out, the button goes straight to the login route with no dialog. When signed in, it
// needs the frame for the dialog, and after the wait it checks self because the page may have been
// destroyed while the dialog was open.
QCoro::Task<void> NuvSettingsPageState::_onSignButtonPressed() {
    QPointer<NuvSettingsPageState> self(this);
    if (!loggedIn_) {
        if (AppRouter* shownRouter = router()) {
            shownRouter->go(QString::fromLatin1(routes::kLogin));
        }
        co_return;
    }
    if (!frame_) {
        co_return;
    }
    const auto answer = co_await frame_->dialogs().ask(signOutQuestion(strings(), chinese()));
    if (self && answer == kSignOutAnswer) {
        co_await self->_signOut();
    }
}

// The keys are removed even if the screen has gone. The first failed removal is reported and
// leaves the later keys. Only a page that is still shown hides its bar, marks itself signed out
// and closes itself.
QCoro::Task<void> NuvSettingsPageState::_signOut() {
    QPointer<NuvSettingsPageState> self(this);
    SavedSettings& settings = *context_->settings;
    // Only the sign-in itself goes: the profile, the invite code and the node choices stay.
    for (const char* name : {settings_keys::kUsername, settings_keys::kPassword, settings_keys::kToken}) {
        const auto removed = co_await settings.remove(key(name));
        if (!removed) {
            handleUncaughtError(removed.error());
            co_return;
        }
    }
    if (!stillShown(self)) {
        co_return;
    }
    if (Messenger* bars = self->messenger()) {
        bars->hideCurrentBar();
    }
    self->loggedIn_ = false;
    emit self->changed();
    self->leave();
}

QCoro::Task<void> NuvSettingsPageState::_openFaq() {
    co_await openInBrowser(context_->webBaseUrl + QStringLiteral("/faq.html"));
}

// A failed settings read is reported. Without credentials, the web login page opens. With
// credentials, the local service is asked for a single-sign-on token, and the address built from
// it opens. If no address can be built, nothing opens and nothing is shown.
QCoro::Task<void> NuvSettingsPageState::_openMyAccount() {
    QPointer<NuvSettingsPageState> self(this);
    AppContext& context = *context_;
    const auto signedIn = co_await hasSavedCredentials(*context.settings);
    if (!signedIn) {
        handleUncaughtError(signedIn.error());
        co_return;
    }
    if (!*signedIn) {
        if (stillShown(self)) {
            co_await self->openInBrowser(context.webBaseUrl + QStringLiteral("/user/login/index.html"));
        }
        co_return;
    }
    // A failure of the request itself is nobody's on this screen: it goes to the uncaught-error hook.
    const auto answer = co_await ApiService(QString::fromLatin1(kLocalBaseUrl), context).webSsoToken();
    if (!answer) {
        handleUncaughtError(answer.error().toString());
        co_return;
    }
    const std::optional<QString> address = singleSignOnAddress(*answer, context.webBaseUrl);
    // Only destruction stops this step: a disposed page that is still alive still opens the
    // browser.
    if (address && self) {
        co_await self->openInBrowser(*address);
    }
}

// A missing invite code leaves the link ending in "invite_code=". The clipboard is set even after
// the screen has gone; the bar shows only while it is shown.
QCoro::Task<void> NuvSettingsPageState::_copyInvitation() {
    QPointer<NuvSettingsPageState> self(this);
    AppContext& context = *context_;
    const auto inviteCode = co_await context.settings->getString(key(settings_keys::kInviteCode));
    if (!inviteCode) {
        handleUncaughtError(inviteCode.error());
        co_return;
    }
    // The same Chinese text in both languages.
    context.desktop->setClipboardText(QStringLiteral("请分享给好友，获30天免费试用。链接") + context.webBaseUrl +
                                      QStringLiteral("/user/register/index.html?invite_code=") +
                                      inviteCode->value_or(QString()));
    if (!stillShown(self)) {
        co_return;
    }
    if (Messenger* bars = self->messenger()) {
        bars->showBar(MessageBar::floatingBar(self->strings().copied(), kCopiedBarDuration));
    }
}

// Only a failed launch, on a page still shown, shows a bar with the address.
QCoro::Task<void> NuvSettingsPageState::openInBrowser(QString address) {
    QPointer<NuvSettingsPageState> self(this);
    const bool opened = co_await context_->desktop->launchUrl(address);
    if (!opened && stillShown(self)) {
        self->showPlainBar(QStringLiteral("Could not launch ") + address);
    }
}

}  // namespace halvane::ui
