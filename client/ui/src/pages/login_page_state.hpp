#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "models/json.hpp"

namespace halvane::ui {

class AppLocalizations;
class TessmoorAppState;
struct AppContext;

// The sign-in screen's clock; tests fix it.
struct LoginPageOptions {
    std::function<qint64()> currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
};

// The state of the sign-in screen LoginPage at "/login": the two fields' texts, the busy, hidden,
// ticked and hovered marks, and the operations behind its controls. A fresh state every visit:
// nothing is filled in from the saved values.
//
// QML creates it inside the page (`LoginPageState { id: login }`) and it finds its frame when the
// page is complete; tests build it on a frame of their own. After every wait the sign-in first
// checks that the screen is still shown; the saves of an accepted sign-in need nothing of this
// state, so they finish also when the page stack has deleted it meanwhile.
class LoginPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool rememberLogin READ rememberLogin NOTIFY rememberLoginChanged)
    Q_PROPERTY(bool cardHovered MEMBER cardHovered_ NOTIFY cardHoveredChanged)
    Q_PROPERTY(bool buttonHovered MEMBER buttonHovered_ NOTIFY buttonHoveredChanged)

public:
    // The web pages behind the three links, under the web base URL.
    static constexpr const char* kForgotPasswordPath = "/user/login/findPassword.html";
    static constexpr const char* kRegisterPath = "/user/register/index.html";
    static constexpr const char* kHelpPath = "/faq.html";
    static constexpr qint64 kTokenLifetimeMs = 15'552'000'000 - 5'000;  // 180 days less 5 seconds

    // For QML: the frame and the shared context are looked up when the page is complete.
    explicit LoginPageState(QObject* parent = nullptr);
    // On the given frame (null: a screen without message area and navigation).
    LoginPageState(TessmoorAppState* frame, LoginPageOptions options, QObject* parent = nullptr);
    ~LoginPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString username() const { return username_; }
    void setUsername(const QString& text);
    QString password() const { return password_; }
    void setPassword(const QString& text);
    bool isLoading() const { return isLoading_; }
    bool passwordHidden() const { return passwordHidden_; }
    bool rememberLogin() const { return rememberLogin_; }

    // The sign-in button; does nothing while a sign-in runs.
    Q_INVOKABLE void signIn();
    QCoro::Task<void> _handleSignIn();
    // The show/hide button of the password field.
    Q_INVOKABLE void togglePasswordHidden();
    // The "Remember login state" box with its new mark; an absent mark counts as false.
    Q_INVOKABLE void setRememberLogin(const QVariant& mark);
    // The back row: leaves the screen, or goes to "/" when there is none below it.
    Q_INVOKABLE void back();
    // The three links.
    Q_INVOKABLE void openForgotPassword();
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openHelp();
    QCoro::Task<void> openLink(QString path);

    // The screen has gone: nothing that is still under way may change it any more.
    Q_INVOKABLE void dispose();
    bool isShown() const { return shown_; }

signals:
    void usernameChanged();
    void passwordChanged();
    void isLoadingChanged();
    void passwordHiddenChanged();
    void rememberLoginChanged();
    void cardHoveredChanged();
    void buttonHoveredChanged();

private:
    void setLoading(bool loading);
    void _showErrorSnackBar(const QString& text);
    void showPlainBar(const QString& text);
    void goHome();
    const AppLocalizations& strings() const;
    bool chinese() const;

    QPointer<TessmoorAppState> frame_;
    AppContext* context_ = nullptr;
    LoginPageOptions options_;
    bool shown_ = true;

    QString username_;
    QString password_;
    bool isLoading_ = false;
    bool passwordHidden_ = true;
    bool rememberLogin_ = false;
    bool cardHovered_ = false;
    bool buttonHovered_ = false;
};

}  // namespace halvane::ui
