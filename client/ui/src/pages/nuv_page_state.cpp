#include "pages/nuv_page_state.hpp"

#include <QDebug>
#include <QQuickWindow>

#include "app.hpp"
#include "constants/routes.hpp"
#include "pages/flag_image.hpp"
#include "pages/nuv_settings_page_state.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

NuvPageState::NuvPageState(QObject* parent) : QObject(parent) {}

NuvPageState::NuvPageState(TessmoorAppState* frame, NuvPageOptions options, QObject* parent)
    : QObject(parent), frame_(frame), context_(&AppContext::current()), options_(std::move(options)) {}

NuvPageState::~NuvPageState() { dispose(); }

void NuvPageState::componentComplete() {
    frame_ = TessmoorAppState::of(this);
    context_ = &AppContext::current();
    if (frame_) {
        // The status text and the button follow the frame's language.
        connect(frame_, &TessmoorAppState::localeChanged, this, &NuvPageState::shownStatusChanged);
        // The texts were first read before the frame was known.
        emit shownStatusChanged();
    }
    setUp();
    watchForFirstFrame();
}

void NuvPageState::setUp() {
    _api = options_.localBaseUrl ? ApiService(*options_.localBaseUrl, *context_) : ApiService::adaptive(*context_);
    selectNodes(kEmptyNuvNode, kEmptyNuvNode);
    _preselectLastConnectedNode();
    // The timer runs for the screen's whole life; a tick polls only while connected.
    connect(&statusTimer_, &QTimer::timeout, this, [this] { _refreshStatusAndMetrics(); });
    statusTimer_.start(options_.statusInterval);
    // The note first shows the end time stored by an earlier run, and is built again in every
    // language the frame switches to.
    languageMayHaveChanged();
    if (frame_) {
        connect(frame_, &TessmoorAppState::localeChanged, this, &NuvPageState::languageMayHaveChanged);
    }
}

void NuvPageState::watchForFirstFrame() {
    if (!screen_) {
        return;
    }
    auto onWindow = [this](QQuickWindow* window) {
        QObject::disconnect(firstFrameConnection_);
        if (!window) {
            return;
        }
        // Swapped on the render thread, so it arrives queued; a second frame may already be queued
        // behind the first.
        firstFrameConnection_ = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            QObject::disconnect(firstFrameConnection_);
            if (!std::exchange(firstFrameSeen_, true)) {
                _afterFirstFrame();
            }
        });
    };
    connect(screen_, &QQuickItem::windowChanged, this, [this, onWindow](QQuickWindow* window) {
        if (!firstFrameSeen_) {
            onWindow(window);
        }
    });
    onWindow(screen_->window());
}

void NuvPageState::_afterFirstFrame() {
    // Each step runs on its own; none waits for another.
    _checkTokenValidity();
    _fetchDefaultGatewayIfLoggedIn();
    languageCode_ = canonicalLanguageCode(strings().locale());
    _fetchSubscriptionExpireTimeIfLoggedIn(*languageCode_);
    // Does nothing (the screen starts in disconnected), so a tunnel that is already up when the
    // screen opens is shown as "Not Connected".
    _refreshStatusAndMetrics();
    _checkForWebUpdate();
}

void NuvPageState::dispose() {
    shown_ = false;
    statusTimer_.stop();
    QObject::disconnect(firstFrameConnection_);
}

void NuvPageState::update(NuvStatus status, bool busy, int addToActionCount) {
    shownStatus_ = status;
    busy_ = busy;
    actionCount_ += addToActionCount;
    emit shownStatusChanged();
}

void NuvPageState::selectNodes(const NuvNode& defaultNode, const NuvNode& selectedNode) {
    _defaultNode = defaultNode;
    _selectedNode = selectedNode;
    emit selectedNodeChanged();
}

QString NuvPageState::_getStatusText() const {
    switch (shownStatus_) {
        case NuvStatus::connected:
            return strings().connected();
        case NuvStatus::connecting:
            return strings().connecting();
        case NuvStatus::disconnected:
            break;
    }
    return strings().notConnected();
}

QString NuvPageState::powerButtonText() const {
    if (shownStatus_ == NuvStatus::connecting || busy_) {
        return strings().connectingButton();
    }
    return shownStatus_ == NuvStatus::connected ? strings().disconnect() : strings().connect();
}

QColor NuvPageState::powerSymbolColor() const {
    if (connectedLook()) {
        return QColor(0x16, 0xA3, 0x4A);
    }
    return connectingLook() ? QColor(0xF5, 0x9E, 0x0B) : QColor(0x85, 0x92, 0xA3);
}

QVariantMap NuvPageState::_buildLocationCard() const {
    const QString& flag = _selectedNode.flag;
    qDebug().noquote() << QStringLiteral("Rendering flag for node: ") + flag;
    return {{QStringLiteral("title"), _selectedNode.title},
            {QStringLiteral("flag"), flag},
            {QStringLiteral("flagKind"), flagKindName(flagKind(flag))},
            {QStringLiteral("flagSource"), flagSource(flag)}};
}

void NuvPageState::_openSettingsWindow() {
    if (frame_) {
        openSettingsPage(*frame_->router());
    }
}

void NuvPageState::goToLogin() {
    if (frame_) {
        frame_->router()->go(QString::fromLatin1(routes::kLogin));
    }
}

int NuvPageState::topPageId() const { return frame_ ? frame_->router()->topPageId() : 0; }

bool NuvPageState::userStillOn(int pageId) const {
    return topPageId() == pageId && !(frame_ && frame_->dialogs().shown());
}

Messenger* NuvPageState::messenger() const { return frame_ ? &frame_->messenger() : nullptr; }

const AppLocalizations& NuvPageState::strings() const {
    static const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedStates));
    return frame_ ? frame_->localizations() : english;
}

bool NuvPageState::chinese() const {
    return canonicalLanguageCode(strings().locale()) == QLatin1String("zh");
}

}  // namespace halvane::ui
