// The main screen's account features: the check for a newer client with its download, and the
// subscription note with the page it opens.

#include <QDebug>

#include "api/sso_address.hpp"
#include "app.hpp"
#include "constants/settings_keys.hpp"
#include "errors/error_reporter.hpp"
#include "pages/account_rules.hpp"
#include "pages/nuv_page_state.hpp"
#include "platform/desktop.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

bool stillShown(const QPointer<NuvPageState>& self) { return self && self->isShown(); }

void debugLine(const QString& line) { qDebug().noquote() << line; }

const QString kSubscriptionEndTime = QString::fromLatin1(settings_keys::kSubscriptionEndTime);

}  // namespace

QCoro::Task<void> NuvPageState::_checkForWebUpdate() {
    QPointer<NuvPageState> self(this);
    // Copied into the coroutine before the await, so the request does not touch the page's members
    // while it runs.
    const ApiService api = *_api;
    // Any failure leaves the notice hidden.
    const ApiResult answer = co_await api.webCheckUpdate(ApiService::_deviceCode(), context_->version.productVersion);
    if (!answer) {
        co_return;
    }
    const std::optional<UpdateNotice> notice = readUpdateNotice(*answer);
    // Parsing needs no page. The shown check comes after it, just before the members are written.
    if (!notice || !stillShown(self)) {
        co_return;
    }
    self->downloadUrl_ = notice->downloadUrl;
    self->appStoreUrl_ = notice->appStoreUrl;
    // Taken as given, so a notice can also hide a pill that was shown before.
    self->updatePillShown_ = notice->shown;
    emit self->accountChanged();
}

// Not awaited: any failure bar comes later from openInBrowser().
void NuvPageState::download() { openInBrowser(downloadAddress(appStoreUrl_, downloadUrl_, context_->webBaseUrl)); }

QCoro::Task<void> NuvPageState::openInBrowser(QString address) {
    QPointer<NuvPageState> self(this);
    const bool opened = co_await context_->desktop->launchUrl(address);
    if (!opened && stillShown(self)) {
        if (Messenger* bars = self->messenger()) {
            bars->showBar(MessageBar::plain(QStringLiteral("Could not launch ") + address));
        }
    }
}

void NuvPageState::_updateSubscriptionNoteFromRaw(const QString& endText, const QString& languageCode) {
    // Only the exact code "zh" picks the Chinese form; every other code gets the other one.
    subscriptionNote_ = subscriptionNoteFor(endText, languageCode == QLatin1String("zh"));
    emit accountChanged();
}

// The language code is taken by value because the coroutine outlives its caller's arguments.
QCoro::Task<void> NuvPageState::_refreshSubscriptionNoteFromPrefs(QString languageCode) {
    QPointer<NuvPageState> self(this);
    const auto endText = co_await context_->settings->getString(kSubscriptionEndTime);
    if (!endText) {
        // A read error is only logged, and the note keeps its current text.
        debugLine(QStringLiteral("refreshSubscriptionNoteFromPrefs error: ") + endText.error());
        co_return;
    }
    if (stillShown(self)) {
        // An absent setting becomes empty text, which subscriptionNoteFor() receives like any
        // other end text.
        self->_updateSubscriptionNoteFromRaw(endText->value_or(QString()), languageCode);
    }
}

void NuvPageState::languageMayHaveChanged() {
    const QString code = canonicalLanguageCode(strings().locale());
    // Settings are read again only when the canonical code changes, so repeated calls in one
    // language cost nothing.
    if (languageCode_ != code) {
        languageCode_ = code;
        _refreshSubscriptionNoteFromPrefs(code);
    }
}

QCoro::Task<void> NuvPageState::_fetchSubscriptionExpireTimeIfLoggedIn(QString languageCode) {
    QPointer<NuvPageState> self(this);
    SavedSettings& settings = *context_->settings;
    const ApiService api = *_api;
    // Returns void, so each "co_return fail(...)" logs the error and then ends the coroutine.
    auto fail = [](const QString& failure) { debugLine(QStringLiteral("fetchSubscriptionExpireTime error: ") + failure); };

    const auto token = co_await settings.getString(QString::fromLatin1(settings_keys::kToken));
    if (!token) {
        co_return fail(token.error());
    }
    // An absent or empty token means no one is signed in, and no request is made.
    if (token->value_or(QString()).isEmpty()) {
        co_return;
    }
    const ApiResult answer = co_await api.webFetchSubscriptionExpireTime();
    // Checked before the error, so a failure that arrives after the page has gone is not even
    // logged.
    if (!stillShown(self)) {
        co_return;
    }
    if (!answer) {
        co_return fail(answer.error().toString());
    }
    const QString endText = subscriptionEndText(*answer);
    // Also an empty end: an answer without one means the subscription is gone.
    const auto saved = co_await settings.setString(kSubscriptionEndTime, endText);
    if (!saved) {
        co_return fail(saved.error());
    }
    // Checked again because the save itself is awaited and the page may have gone meanwhile.
    if (stillShown(self)) {
        self->_updateSubscriptionNoteFromRaw(endText, languageCode);
    }
}

void NuvPageState::openSubscriptionPage() { runSubscriptionTap(); }

QCoro::Task<void> NuvPageState::runSubscriptionTap() {
    QPointer<NuvPageState> self(this);
    AppContext& context = *context_;
    const bool signedIn = co_await _hasSavedCredentials();
    // Signed-out users get the price page instead of a single sign-on address.
    if (!signedIn) {
        if (stillShown(self)) {
            co_await self->openInBrowser(context.webBaseUrl + QStringLiteral("/price.html"));
        }
        co_return;
    }
    const ApiResult answer = co_await ApiService(QString::fromLatin1(kLocalBaseUrl), context).webSsoToken();
    if (!answer) {
        // Not the screen's to show: the uncaught-error hook reports it.
        handleUncaughtError(answer.error().toString());
        co_return;
    }
    const std::optional<QString> address = singleSignOnAddress(*answer, context.webBaseUrl);
    // Without an address nothing opens and nothing is shown.
    if (address && stillShown(self)) {
        co_await self->openInBrowser(*address);
    }
}

}  // namespace halvane::ui
