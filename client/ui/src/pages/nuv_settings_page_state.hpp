#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace halvane::ui {

class AppLocalizations;
class AppRouter;
class Messenger;
class TessmoorAppState;
struct AppContext;

// The page of the settings screen, compiled into the frame's resources.
QUrl settingsPageUrl();
// Opens the settings screen as a page on top of the current one.
void openSettingsPage(AppRouter& router);

// The state of the settings screen NuvSettingsPage, made afresh at each opening: the tab shown,
// what the account tab shows of the saved account, the marks of the option rows, and what the
// rows and buttons do. The five option marks start ticked at every opening and go nowhere else.
//
// QML creates it inside the page (`NuvSettingsPageState { screen: page }`); tests build it on a
// frame of their own and call setUp(). Everything after a wait first checks that the screen is
// still shown; saves and removals already begun still finish when it has gone.
class NuvSettingsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* screen MEMBER screen_)
    Q_PROPERTY(int selectedTab READ selectedTabIndex WRITE selectTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY changed)
    Q_PROPERTY(QString subscriptionLine READ subscriptionLine NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
    Q_PROPERTY(QString signButtonText READ signButtonText NOTIFY changed)
    Q_PROPERTY(bool chinese READ chinese NOTIFY changed)
    Q_PROPERTY(bool launchOnStartup READ launchOnStartup NOTIFY changed)
    Q_PROPERTY(bool connectOnLaunch READ connectOnLaunch NOTIFY changed)
    Q_PROPERTY(bool networkLock MEMBER networkLock_ NOTIFY changed)
    Q_PROPERTY(bool allowLan MEMBER allowLan_ NOTIFY changed)
    Q_PROPERTY(bool shareDiagnostics MEMBER shareDiagnostics_ NOTIFY changed)
    Q_PROPERTY(bool ipv6LeakProtection MEMBER ipv6LeakProtection_ NOTIFY changed)
    Q_PROPERTY(bool ownDnsOnly READ ownDnsOnly CONSTANT)

public:
    enum class PreferencesTab { account, general, advanced, about };
    Q_ENUM(PreferencesTab)

    // How long the "Copied" bar stays.
    static constexpr std::chrono::milliseconds kCopiedBarDuration{2000};

    // For QML: the frame and the shared context are looked up when the page is complete.
    explicit NuvSettingsPageState(QObject* parent = nullptr);
    // On the given frame (null: a screen without message area and navigation).
    explicit NuvSettingsPageState(TessmoorAppState* frame, QObject* parent = nullptr);
    ~NuvSettingsPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    // The two start-up tasks, neither waiting for the other.
    void setUp();
    // The screen has gone: nothing still under way may change it any more.
    Q_INVOKABLE void dispose();
    bool isShown() const { return shown_; }

    Q_INVOKABLE void selectTab(int tab);
    // The back arrow, the title and a finished sign-out: this page closes, and only this page (a
    // page opened over it meanwhile stays until it is closed itself).
    Q_INVOKABLE void leave();

    // Account tab.
    Q_INVOKABLE void onSignButtonPressed() { _onSignButtonPressed(); }
    QCoro::Task<void> _onSignButtonPressed();
    QCoro::Task<void> _signOut();
    Q_INVOKABLE void openFaq() { _openFaq(); }
    QCoro::Task<void> _openFaq();
    Q_INVOKABLE void openMyAccount() { _openMyAccount(); }
    QCoro::Task<void> _openMyAccount();
    Q_INVOKABLE void copyInvitation() { _copyInvitation(); }
    QCoro::Task<void> _copyInvitation();

    // General tab. A language row acts only when the click ticks it.
    Q_INVOKABLE void setLanguageRow(const QString& localeName, bool ticked);
    Q_INVOKABLE void _toggleLaunchOnStartup(bool mark);
    Q_INVOKABLE void setConnectOnLaunch(bool mark) { saveConnectOnLaunch(mark); }
    QCoro::Task<void> saveConnectOnLaunch(bool mark);

    // About tab: one of the web site's articles, by its id.
    Q_INVOKABLE void openArticle(const QString& pageId);

    PreferencesTab selectedTab() const { return selectedTab_; }
    const std::optional<QString>& appVersion() const { return appVersion_; }
    const std::optional<QString>& subscriptionNote() const { return subscriptionNote_; }
    const std::optional<QString>& nickname() const { return nickname_; }
    const std::optional<QString>& avatarUrl() const { return avatarUrl_; }
    bool loggedIn() const { return loggedIn_; }
    bool launchOnStartup() const { return launchOnStartup_; }
    bool connectOnLaunch() const { return connectOnLaunch_; }
    bool networkLock() const { return networkLock_; }
    bool allowLan() const { return allowLan_; }
    bool shareDiagnostics() const { return shareDiagnostics_; }
    bool ipv6LeakProtection() const { return ipv6LeakProtection_; }
    bool ownDnsOnly() const { return ownDnsOnly_; }

    QString versionText() const;
    QString displayName() const;
    QUrl avatarSource() const;
    QString subscriptionLine() const { return subscriptionNote_.value_or(QString()); }
    QString signButtonText() const;
    bool chinese() const;

signals:
    void changed();
    void selectedTabChanged();

private:
    QCoro::Task<void> loadSavedState();
    // Opens an address in the default browser; a failure shows a plain bar with its text.
    QCoro::Task<void> openInBrowser(QString address);
    void showPlainBar(const QString& text);
    AppRouter* router() const;
    Messenger* messenger() const;
    const AppLocalizations& strings() const;
    int selectedTabIndex() const { return static_cast<int>(selectedTab_); }

    QPointer<TessmoorAppState> frame_;
    AppContext* context_ = nullptr;
    QQuickItem* screen_ = nullptr;
    bool shown_ = true;
    int pageId_ = 0;  // the router's page this screen is shown on

    PreferencesTab selectedTab_ = PreferencesTab::account;
    std::optional<QString> appVersion_;
    std::optional<QString> subscriptionNote_;
    std::optional<QString> nickname_;
    std::optional<QString> avatarUrl_;
    bool launchOnStartup_ = false;
    bool connectOnLaunch_ = false;
    bool networkLock_ = true;
    bool allowLan_ = true;
    bool shareDiagnostics_ = true;
    bool ipv6LeakProtection_ = true;
    bool ownDnsOnly_ = true;
    bool loggedIn_ = false;
};

}  // namespace halvane::ui
