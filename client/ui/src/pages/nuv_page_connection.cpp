// The power button, connect and disconnect through the local control service, their messages and
// reports, and the status poll.

#include <QCoroTimer>
#include <QDebug>
#include <utility>

#include "app.hpp"
#include "constants/settings_keys.hpp"
#include "pages/nuv_page_state.hpp"
#include "api/unawaited_api.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

bool stillShown(const QPointer<NuvPageState>& self) { return self && self->isShown(); }

void debugLine(const QString& line) { qDebug().noquote() << line; }

// A saved text, or empty when it is absent or cannot be read.
QCoro::Task<QString> savedText(SavedSettings& settings, const char* key) {
    auto value = co_await settings.getString(QString::fromLatin1(key));
    // An unreadable setting and an absent one both give empty text.
    co_return value ? value->value_or(QString()) : QString();
}

QCoro::Task<Json> connectRequestBody(SavedSettings& settings, const QString& gateway) {
    Json body = Json::object();
    body["gateway"] = toUtf8(gateway);
    const QString username = co_await savedText(settings, settings_keys::kUsername);
    // Empty credentials leave their keys out. With no saved username, for example, the body holds
    // only gateway and password.
    if (!username.isEmpty()) {
        body["username"] = toUtf8(username);
    }
    const QString password = co_await savedText(settings, settings_keys::kPassword);
    if (!password.isEmpty()) {
        body["password"] = toUtf8(password);
    }
    co_return body;
}

bool isFailedEngineState(const Json& engineState) {
    // Only a string ending in "Failed" counts; a non-string or null engine state does not.
    return engineState.is_string() && QString::fromStdString(engineState.get<std::string>()).endsWith(
                                          QLatin1String("Failed"));
}

}  // namespace

void NuvPageState::_handleNuvAction() {
    debugLine(QStringLiteral("NuvPage: _handleNuvAction status=") + nuvStatusName(shownStatus_));
    // Not awaited: the task runs on its own, and its guards hold the state between taps.
    runNuvAction();
}

QCoro::Task<void> NuvPageState::runNuvAction() {
    QPointer<NuvPageState> self(this);
    // Copied before any await, because after one the page may be gone and options_ with it.
    const std::chrono::milliseconds actionDelay = options_.actionDelay;
    switch (shownStatus_) {
        case NuvStatus::disconnected: {
            // Reading the saved credentials can take a while (a credential store that asks to be
            // unlocked) while the button still reads "Connect": a tap meanwhile is the same tap.
            if (std::exchange(preparingConnect_, true)) {
                co_return;
            }
            // Taken before the credential check so that the check can tell whether the user has
            // since opened something on top.
            const int tappedOver = topPageId();
            const bool saved = co_await _hasSavedCredentials();
            // The flag is reset before the shown check, but only when the object still exists, so
            // a closed yet living page does not stay stuck in preparing.
            if (!self) {
                co_return;
            }
            self->preparingConnect_ = false;
            if (!self->isShown()) {
                co_return;
            }
            if (!saved) {
                // Not over a page or dialog the user has opened since.
                if (self->userStillOn(tappedOver)) {
                    self->goToLogin();
                }
                co_return;
            }
            self->update(NuvStatus::connecting, true, 1);
            co_await QCoro::sleepFor(actionDelay);
            if (stillShown(self)) {
                co_await self->_performConnect();
            }
            co_return;
        }
        case NuvStatus::connected:
            // No guard is needed here: the status turns to connecting at once, and the connecting
            // case ignores further taps.
            update(NuvStatus::connecting, true, 1);
            co_await QCoro::sleepFor(actionDelay);
            if (stillShown(self)) {
                co_await self->_performDisconnect();
            }
            co_return;
        case NuvStatus::connecting:
            // Also shown while a disconnect runs: a tap changes nothing.
            co_return;
    }
}

QCoro::Task<void> NuvPageState::_performConnect() {
    QPointer<NuvPageState> self(this);
    SavedSettings& settings = *context_->settings;
    const ApiService api = *_api;
    // The node the request is sent for is the one saved and reported, even if another is picked
    // while the request runs.
    const NuvNode node = _selectedNode;
    debugLine(QStringLiteral("NuvPage: _performConnect gateway=") + node.detail);
    if (Messenger* bars = messenger()) {
        // Any current bar gives way to the floating connecting bar.
        bars->hideCurrentBar();
        bars->showBar(MessageBar::floatingBar(strings().connectingButton()));
    }

    const Json body = co_await connectRequestBody(settings, node.detail);
    if (!stillShown(self)) {
        co_return;
    }
    const ApiResult answer = co_await api.connect(body);
    if (!stillShown(self)) {
        co_return;
    }
    // On a transport failure the status goes back to disconnected, the connecting bar is hidden,
    // and the failure is reported. The retry bar reruns _performConnect, which sends whatever node
    // is selected at that moment.
    if (!answer) {
        self->update(NuvStatus::disconnected, false);
        if (Messenger* bars = self->messenger()) {
            bars->hideCurrentBar();
        }
        self->reportConnect(api, node.id, answer.error().toString());
        self->_showError(answer.error().toString(), &NuvPageState::_performConnect);
        co_return;
    }
    if (Messenger* bars = self->messenger()) {
        bars->hideCurrentBar();
    }
    if (answer->ok) {
        self->update(NuvStatus::connected, false);
        co_await self->showConnected(node, api);
        co_return;
    }
    // Also the service's "already_connected", which carries no error text.
    self->update(NuvStatus::disconnected, false);
    // When the service gives no text, the localized connect label is used.
    const QString error = answer->error.value_or(self->strings().connect());
    self->reportConnect(api, node.id, error);
    self->_showError(error, &NuvPageState::_performConnect);
}

QCoro::Task<void> NuvPageState::showConnected(NuvNode node, ApiService api) {
    QPointer<NuvPageState> self(this);
    SavedSettings& settings = *context_->settings;
    // The saves finish even when the screen goes meanwhile.
    auto saved = co_await settings.setString(QString::fromLatin1(settings_keys::kLastConnectedNodeId), node.id);
    // The JSON copy is saved only after the id has been saved, and the first failure is what gets
    // logged.
    if (saved) {
        saved = co_await settings.setString(QString::fromLatin1(settings_keys::kLastConnectedNodeJson),
                                            jsonToQString(node.toJson()));
    }
    if (!saved) {
        debugLine(QStringLiteral("failed to persist last connected node: ") + saved.error());
    }
    if (!stillShown(self)) {
        co_return;
    }
    if (Messenger* bars = self->messenger()) {
        bars->showBar(MessageBar::floatingBar(self->strings().connected()));
    }
    // The first connection waits firstPollDelay before polling. Later connections poll at once.
    if (self->hasConnectedOnce_) {
        self->_refreshStatusAndMetrics();
    } else {
        self->hasConnectedOnce_ = true;
        // Using self as the context drops the timer if the page is deleted. The lambda also skips
        // a page that is no longer shown.
        QTimer::singleShot(self->options_.firstPollDelay, self, [self] {
            if (stillShown(self)) {
                self->_refreshStatusAndMetrics();
            }
        });
    }
    // The success report is sent only after the saves and the bar.
    self->reportConnect(api, node.id, std::nullopt);
}

void NuvPageState::reportConnect(const ApiService& api, const QString& gatewayId, std::optional<QString> errorText) {
    Json report = Json::object();
    report["gateway_id"] = toUtf8(gatewayId);
    // Success is sent as the number 1 or 0, with error_msg only on failure.
    report["success"] = errorText ? 0 : 1;
    if (errorText) {
        report["error_msg"] = toUtf8(*errorText);
    }
    report["device"] = toUtf8(ApiService::_deviceType());
    // Fire and forget: the page never waits for the report.
    unawaitedApi(api.webReportConnect(std::move(report)));
}

QCoro::Task<void> NuvPageState::_performDisconnect() {
    QPointer<NuvPageState> self(this);
    const ApiService api = *_api;
    const ApiResult answer = co_await api.disconnect();
    if (!stillShown(self)) {
        co_return;
    }
    // The status becomes disconnected whatever the answer was, so only the error bar tells success
    // from failure.
    self->update(NuvStatus::disconnected, false);
    if (!answer) {
        self->_showError(answer.error().toString(), &NuvPageState::_performDisconnect);
    } else if (!answer->ok) {
        // For instance the service's "already_disconnected".
        self->_showError(answer->error.value_or(self->strings().disconnect()), &NuvPageState::_performDisconnect);
    }
}

void NuvPageState::_showError(const QString& text, QCoro::Task<void> (NuvPageState::*retry)()) {
    Messenger* bars = messenger();
    // Without a messenger there is neither a bar nor a retry.
    if (!bars) {
        return;
    }
    QPointer<NuvPageState> self(this);
    bars->showBar(MessageBar::withAction(text, strings().retry(), [self, retry] {
        // The bar outlives its screen; a screen that has gone cannot retry.
        if (stillShown(self)) {
            (self.data()->*retry)();
        }
    }));
}

QCoro::Task<void> NuvPageState::_refreshStatusAndMetrics() {
    // Only a page that shows connected is polled. Other states return without a request.
    if (shownStatus_ != NuvStatus::connected) {
        co_return;
    }
    QPointer<NuvPageState> self(this);
    const ApiService api = *_api;
    // Copied before the await for the same reason as actionDelay.
    const std::chrono::milliseconds failedStateBarDuration = options_.failedStateBarDuration;
    const ApiResult status = co_await api.status();
    // A status call that fails is skipped silently, and metrics are not asked for.
    if (!status) {
        co_return;
    }
    if (status->ok && status->data) {
        const Json& data = *status->data;
        debugLine(QStringLiteral("status data: ") + jsonToQString(data));
        if (data.is_object()) {
            const Json state = data.value("state", Json());
            const Json engineState = data.value("engine_state", Json());
            // The service reports disconnected: the status is changed without a bar, and metrics
            // are skipped.
            if (state == "disconnected") {
                if (stillShown(self)) {
                    self->shownStatus_ = NuvStatus::disconnected;
                    emit self->shownStatusChanged();
                }
                co_return;
            }
            // Only existence is checked here, so the last failed state is tracked even when the
            // page is hidden. Only the bar needs a shown page.
            if (state == "connected" && self) {
                // The same failed name shows once. The sequence AFailed, AFailed gives one bar;
                // AFailed, running, AFailed gives two, because the non-failed state clears the
                // memory.
                if (!isFailedEngineState(engineState)) {
                    self->lastEngineState_.reset();
                } else if (const QString name = QString::fromStdString(engineState.get<std::string>());
                           self->lastEngineState_ != name) {
                    self->lastEngineState_ = name;
                    Messenger* bars = self->messenger();
                    if (self->isShown() && bars) {
                        bars->showBar(MessageBar::floatingBar(name, failedStateBarDuration));
                    }
                }
            }
        }
    }
    // Nothing of the answer is shown.
    co_await api.metrics();
}

}  // namespace halvane::ui
