/*
 * Holds the sign-in screen's state apart from the sign-in itself. Its setters emit only on a real
 * change, and it handles navigation, link opening and message bars through the frame and shared
 * context. Every member that reaches the frame checks it first, so a state without one shows no
 * bars and does not navigate. dispose clears the shown mark, which the sign-in checks after each
 * wait.
 */
#include "pages/login_page_state.hpp"

#include "app.hpp"
#include "app_context.hpp"
#include "constants/routes.hpp"
#include "router/navigation.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

LoginPageState::LoginPageState(QObject* parent) : QObject(parent) {}

LoginPageState::LoginPageState(TessmoorAppState* frame, LoginPageOptions options, QObject* parent)
    : QObject(parent), frame_(frame), context_(&AppContext::current()), options_(std::move(options)) {}

LoginPageState::~LoginPageState() { dispose(); }

// On the QML path the one-argument constructor leaves frame_ and context_ unset, so operations
// that read the context must not run before this.
void LoginPageState::componentComplete() {
    frame_ = TessmoorAppState::of(this);
    context_ = &AppContext::current();
}

void LoginPageState::dispose() { shown_ = false; }

void LoginPageState::setUsername(const QString& text) {
    if (text != username_) {
        username_ = text;
        emit usernameChanged();
    }
}

void LoginPageState::setPassword(const QString& text) {
    if (text != password_) {
        password_ = text;
        emit passwordChanged();
    }
}

void LoginPageState::setLoading(bool loading) {
    if (loading != isLoading_) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void LoginPageState::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    emit passwordHiddenChanged();
}

void LoginPageState::setRememberLogin(const QVariant& mark) {
    // An invalid or null variant counts as unticked; otherwise QVariant::toBool decides, so 1 or
    // "true" tick the box.
    const bool ticked = mark.isValid() && !mark.isNull() && mark.toBool();
    if (ticked != rememberLogin_) {
        rememberLogin_ = ticked;
        emit rememberLoginChanged();
    }
}

void LoginPageState::back() {
    if (frame_) {
        maybePopOrGoHome(*frame_->router());
    }
}

void LoginPageState::goHome() {
    if (frame_) {
        frame_->router()->go(QString::fromLatin1(routes::kHome));
    }
}

void LoginPageState::openForgotPassword() { openLink(QString::fromLatin1(kForgotPasswordPath)); }

void LoginPageState::openRegister() { openLink(QString::fromLatin1(kRegisterPath)); }

void LoginPageState::openHelp() { openLink(QString::fromLatin1(kHelpPath)); }

// The path is taken by value because the coroutine keeps it across its waits.
QCoro::Task<void> LoginPageState::openLink(QString path) {
    Desktop& desktop = *context_->desktop;
    const QString url = context_->webBaseUrl + path;
    // An address the desktop cannot open is dropped without a word.
    const bool canOpen = co_await desktop.canLaunchUrl(url);
    if (canOpen) {
        co_await desktop.launchUrl(url);
    }
}

void LoginPageState::_showErrorSnackBar(const QString& text) {
    if (frame_) {
        frame_->messenger().showBar(MessageBar::errorBar(text));
    }
}

void LoginPageState::showPlainBar(const QString& text) {
    if (frame_) {
        frame_->messenger().showBar(MessageBar::plain(text));
    }
}

const AppLocalizations& LoginPageState::strings() const {
    // Without a frame, the strings come from one English (United States) set built on first use.
    static const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedStates));
    return frame_ ? frame_->localizations() : english;
}

bool LoginPageState::chinese() const { return canonicalLanguageCode(strings().locale()) == QLatin1String("zh"); }

}  // namespace halvane::ui
