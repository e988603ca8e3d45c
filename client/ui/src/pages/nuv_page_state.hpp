#pragma once

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

#include "models/nuv_node.hpp"
#include "pages/nuv_status.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {

class AppLocalizations;
class Messenger;
class TessmoorAppState;

// The main screen's waits and clock. The defaults are the product's; tests shorten them.
struct NuvPageOptions {
    std::chrono::milliseconds actionDelay{60};               // between the tap and the request
    std::chrono::milliseconds firstPollDelay{2000};          // after the screen's first connect
    std::chrono::milliseconds statusInterval{5000};          // the status timer
    std::chrono::milliseconds failedStateBarDuration{3000};  // a failed engine state's bar
    std::chrono::milliseconds noDefaultGatewayBarDuration{5000};
    // The local control service; its fixed loopback listener unless a test points elsewhere.
    std::optional<QString> localBaseUrl;
    std::function<qint64()> currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
};

// The state of the main connect screen NuvPage: what it shows of the connection, the power-button
// action with connect and disconnect through the local control service, the status poll, and the
// start-up steps (token expiry, default gateway, connect-on-launch preselection).
//
// QML creates it inside the page (`NuvPageState { screen: page }`), which finds the frame and runs
// the set-up when the page is complete; tests build it on a frame of their own and call setUp().
// Everything after a wait first checks that the screen is still shown; a result that arrives after
// the screen has gone is dropped, while saves and removals already begun still finish.
class NuvPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* screen MEMBER screen_)
    Q_PROPERTY(int shownStatus READ shownStatusIndex NOTIFY shownStatusChanged)
    Q_PROPERTY(QString statusText READ _getStatusText NOTIFY shownStatusChanged)
    Q_PROPERTY(QString powerButtonText READ powerButtonText NOTIFY shownStatusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY shownStatusChanged)
    Q_PROPERTY(int actionCount READ actionCount NOTIFY shownStatusChanged)
    Q_PROPERTY(QString selectedNodeTitle READ selectedNodeTitle NOTIFY selectedNodeChanged)
    // The power button's looks and its symbol's colour.
    Q_PROPERTY(bool connectingLook READ connectingLook NOTIFY shownStatusChanged)
    Q_PROPERTY(bool connectedLook READ connectedLook NOTIFY shownStatusChanged)
    Q_PROPERTY(QColor powerSymbolColor READ powerSymbolColor NOTIFY shownStatusChanged)
    // The location card: {title, flag, flagKind, flagSource}.
    Q_PROPERTY(QVariantMap locationCard READ _buildLocationCard NOTIFY selectedNodeChanged)
    Q_PROPERTY(bool updatePillShown READ updatePillShown NOTIFY accountChanged)
    Q_PROPERTY(QString subscriptionNote READ subscriptionNoteText NOTIFY accountChanged)

public:
    // For QML: the frame and the shared context are looked up when the page is complete.
    explicit NuvPageState(QObject* parent = nullptr);
    // On the given frame (null: a screen without message area and navigation).
    NuvPageState(TessmoorAppState* frame, NuvPageOptions options, QObject* parent = nullptr);
    ~NuvPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    // The set-up when the state is created: the API client, the empty nodes, the connect-on-launch
    // preselection (started, not awaited) and the status timer.
    void setUp();
    // Runs once after the screen's first frame.
    void _afterFirstFrame();
    // The screen has gone: nothing that is still under way may change it any more.
    Q_INVOKABLE void dispose();
    bool isShown() const { return shown_; }

    // The settings button: the settings screen on top of this one.
    Q_INVOKABLE void _openSettingsWindow();

    // The power button.
    Q_INVOKABLE void _handleNuvAction();
    QCoro::Task<void> _performConnect();
    QCoro::Task<void> _performDisconnect();
    // A bar with the text and a "Retry" action that runs `retry`; it stays until dismissed or used.
    void _showError(const QString& text, QCoro::Task<void> (NuvPageState::*retry)());
    // One status poll.
    QCoro::Task<void> _refreshStatusAndMetrics();
    QCoro::Task<bool> _hasSavedCredentials();
    QCoro::Task<void> _checkTokenValidity();
    QCoro::Task<void> _fetchDefaultGatewayIfLoggedIn();
    // Selects the last connected node when "connect_on_launch" is set; connects nothing.
    QCoro::Task<void> _preselectLastConnectedNode();
    // Opens the node selection screen with the default gateway as the recommended node and the
    // account's connected gateways (or this screen's last chosen nodes) as the recent ones.
    QCoro::Task<std::optional<NuvNode>> _showNodeSelectionPage();
    // Takes the node chosen there as the selected one and puts it first among the recent nodes.
    // One selection at a time: while one is being opened or shown, further taps do nothing.
    QCoro::Task<void> _showLocationDialog();
    Q_INVOKABLE void chooseLocation() { _showLocationDialog(); }

    NuvStatus shownStatus() const { return shownStatus_; }
    bool busy() const { return busy_; }
    int actionCount() const { return actionCount_; }
    bool hasConnectedOnce() const { return hasConnectedOnce_; }
    const std::optional<QString>& lastEngineState() const { return lastEngineState_; }
    const NuvNode& defaultNode() const { return _defaultNode; }
    const NuvNode& selectedNode() const { return _selectedNode; }
    const QList<NuvNode>& recentNodes() const { return recentNodes_; }
    const QTimer& statusTimer() const { return statusTimer_; }
    bool updatePillShown() const { return updatePillShown_; }
    const std::optional<QString>& downloadUrl() const { return downloadUrl_; }
    const std::optional<QString>& appStoreUrl() const { return appStoreUrl_; }
    const std::optional<QString>& subscriptionNote() const { return subscriptionNote_; }
    const std::optional<QString>& languageCode() const { return languageCode_; }

    QString _getStatusText() const;
    bool connectingLook() const { return shownStatus_ == NuvStatus::connecting || busy_; }
    bool connectedLook() const { return shownStatus_ == NuvStatus::connected; }
    QColor powerSymbolColor() const;
    // Writes the debug line of every build of the card.
    QVariantMap _buildLocationCard() const;
    QString subscriptionNoteText() const { return subscriptionNote_.value_or(QString()); }

    // The top bar's download of a newer client.
    Q_INVOKABLE void download();
    QCoro::Task<void> _checkForWebUpdate();

    // The subscription note.
    QCoro::Task<void> _fetchSubscriptionExpireTimeIfLoggedIn(QString languageCode);
    void _updateSubscriptionNoteFromRaw(const QString& endText, const QString& languageCode);
    QCoro::Task<void> _refreshSubscriptionNoteFromPrefs(QString languageCode);
    // Rebuilds the note when the frame's language is not the one it was built for.
    void languageMayHaveChanged();
    // The note's tap: the account's single-sign-on page, or the price page without credentials.
    Q_INVOKABLE void openSubscriptionPage();

    // The window's own controls.
    Q_INVOKABLE void minimizeWindow();
    Q_INVOKABLE void showCloseDialog();
    // A press in the drag band, in window coordinates, with the window's safe-area insets.
    Q_INVOKABLE void dragBandPressed(qreal x, qreal y, qreal windowWidth, qreal leftInset, qreal rightInset);
    QString powerButtonText() const;
    QString selectedNodeTitle() const { return _selectedNode.title; }

signals:
    void shownStatusChanged();
    void selectedNodeChanged();
    void accountChanged();

private:
    QCoro::Task<void> runNuvAction();
    QCoro::Task<void> openInBrowser(QString address);
    QCoro::Task<void> runSubscriptionTap();
    QCoro::Task<void> runCloseDialog();
    QCoro::Task<void> showConnected(NuvNode node, ApiService api);
    void reportConnect(const ApiService& api, const QString& gatewayId, std::optional<QString> errorText);
    // One update of what the screen shows of the connection.
    void update(NuvStatus status, bool busy, int addToActionCount = 0);
    void selectNodes(const NuvNode& defaultNode, const NuvNode& selectedNode);
    void watchForFirstFrame();
    void goToLogin();
    // The router's page on top (0 without a frame).
    int topPageId() const;
    // A late answer opens a page only while the page it was asked from is still on top, with no
    // dialog over it: otherwise the user has moved on.
    bool userStillOn(int pageId) const;
    Messenger* messenger() const;
    const AppLocalizations& strings() const;
    bool chinese() const;
    int shownStatusIndex() const { return static_cast<int>(shownStatus_); }

    QPointer<TessmoorAppState> frame_;
    AppContext* context_ = nullptr;
    NuvPageOptions options_;
    QQuickItem* screen_ = nullptr;
    bool shown_ = true;
    bool firstFrameSeen_ = false;
    QMetaObject::Connection firstFrameConnection_;

    // The fields of the screen's state.
    NuvStatus shownStatus_ = NuvStatus::disconnected;
    bool updatePillShown_ = false;
    std::optional<QString> downloadUrl_;
    std::optional<QString> appStoreUrl_;
    std::optional<ApiService> _api;
    NuvNode _defaultNode;
    NuvNode _selectedNode;
    QList<NuvNode> recentNodes_;  // filled by the node selection screen
    bool selectingNode_ = false;  // from the tap until the selection has closed
    bool preparingConnect_ = false;  // from the tap until the saved credentials have been read
    QTimer statusTimer_;
    bool busy_ = false;
    int actionCount_ = 0;
    bool hasConnectedOnce_ = false;
    std::optional<QString> lastEngineState_;
    std::optional<QString> subscriptionNote_;
    std::optional<QString> languageCode_;
};

}  // namespace halvane::ui
