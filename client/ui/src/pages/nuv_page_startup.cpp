// What the main screen does on its own when it opens: the connect-on-launch preselection, the
// sign-in token's expiry check, the default gateway, and the saved-credentials test that the power
// button asks.

#include <QDebug>

#include "app.hpp"
#include "constants/settings_keys.hpp"
#include "pages/default_gateway.hpp"
#include "pages/nuv_page_state.hpp"
#include "settings/saved_credentials.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

// A QPointer turns null when the object is destroyed, so this is false both after destruction and
// after dispose() clears shown_. Every coroutine here checks it after a wait before it touches the
// page.
bool stillShown(const QPointer<NuvPageState>& self) { return self && self->isShown(); }

// noquote prints the text without the quotes and escapes that qDebug would add.
void debugLine(const QString& line) { qDebug().noquote() << line; }

QString key(const char* name) { return QString::fromLatin1(name); }

// The node stored under "last_connected_node_json".
std::expected<NuvNode, QString> readStoredNode(const QString& text) {
    // With exceptions off, malformed text comes back as a discarded value instead of throwing, and
    // the check below turns that into an error.
    const Json stored = Json::parse(toUtf8(text), nullptr, false);
    // Valid JSON that is not an object, such as "[1]" or "42", is rejected here before
    // fromStoredJson sees it.
    if (stored.is_discarded() || !stored.is_object()) {
        return std::unexpected(QStringLiteral("FormatException: not a JSON object: ") + text);
    }
    return NuvNode::fromStoredJson(stored);
}

// The two preferences that decide whether the last connected node is preselected.
struct LaunchPreference {
    bool connectOnLaunch = false;
    QString storedJson;
};

// Reads the flag and then the node text. The first read that fails ends the task, and its error is
// passed up.
QCoro::Task<SettingsResult<LaunchPreference>> readLaunchPreference(SavedSettings& settings) {
    auto flag = co_await settings.getBool(key(settings_keys::kConnectOnLaunch));
    if (!flag) {
        co_return std::unexpected(flag.error());
    }
    auto stored = co_await settings.getString(key(settings_keys::kLastConnectedNodeJson));
    if (!stored) {
        co_return std::unexpected(stored.error());
    }
    co_return LaunchPreference{flag->value_or(false), stored->value_or(QString())};
}

// Only presence is tested: a stored empty string counts the same as no token. The expiry is not
// looked at here.
QCoro::Task<SettingsResult<bool>> hasSignInToken(SavedSettings& settings) {
    auto token = co_await settings.getString(key(settings_keys::kToken));
    if (!token) {
        co_return std::unexpected(token.error());
    }
    co_return !token->value_or(QString()).isEmpty();
}

}  // namespace

QCoro::Task<void> NuvPageState::_preselectLastConnectedNode() {
    QPointer<NuvPageState> self(this);
    // If the read fails, the error is logged and the empty nodes set in setUp stay.
    const auto preference = co_await readLaunchPreference(*context_->settings);
    if (!preference) {
        debugLine(QStringLiteral("error loading connect_on_launch prefs: ") + preference.error());
        co_return;
    }
    // The flag being off, or no node having been saved, leaves the selection as it is.
    if (!preference->connectOnLaunch || preference->storedJson.isEmpty()) {
        co_return;
    }
    const auto node = readStoredNode(preference->storedJson);
    if (!node) {
        debugLine(QStringLiteral("failed to parse last_connected_node_json: ") + node.error());
        co_return;
    }
    if (stillShown(self)) {
        // The stored node becomes both the default and the selected node.
        // _fetchDefaultGatewayIfLoggedIn may later replace the default with the server's gateway
        // while keeping this node selected.
        self->selectNodes(*node, *node);
    }
}

// The shared helper decides first. Only on its error are the two keys read here directly. A failed
// read of either key gives false. The username is trimmed but the password is not, so "  " with
// "x" gives false, while "a" with " " gives true.
QCoro::Task<bool> NuvPageState::_hasSavedCredentials() {
    SavedSettings& settings = *context_->settings;
    const auto saved = co_await hasSavedCredentials(settings);
    if (saved) {
        co_return *saved;
    }
    debugLine(QStringLiteral("hasSavedCredentials helper error: ") + saved.error());
    const auto username = co_await settings.getString(key(settings_keys::kUsername));
    const auto password = co_await settings.getString(key(settings_keys::kPassword));
    co_return username && password && !username->value_or(QString()).trimmed().isEmpty() &&
        !password->value_or(QString()).isEmpty();
}

QCoro::Task<void> NuvPageState::_checkTokenValidity() {
    QPointer<NuvPageState> self(this);
    SavedSettings& settings = *context_->settings;
    // The clock is copied into a local before any wait, so the call after the waits does not read
    // options_ from the page.
    const std::function<qint64()> currentTimeMs = options_.currentTimeMs;
    // fail returns void, so co_return fail(...) both logs the error and ends the task.
    auto fail = [](const QString& failure) { debugLine(QStringLiteral("checkTokenValidity error: ") + failure); };

    const auto hasToken = co_await hasSignInToken(settings);
    if (!hasToken) {
        co_return fail(hasToken.error());
    }
    if (!*hasToken) {
        co_return;
    }
    const auto expiresAt = co_await settings.getInt(key(settings_keys::kTokenExpiresAt));
    if (!expiresAt) {
        co_return fail(expiresAt.error());
    }
    // A token without a stored expiry never expires here. Otherwise it stays until the clock
    // reaches the stored time: with expiresAt 1000, a clock of 999 keeps it and 1000 removes it.
    if (!expiresAt->has_value() || currentTimeMs() < **expiresAt) {
        co_return;
    }
    // The keys are removed in this order, even when the screen has already gone. A failed removal
    // stops the loop and leaves the later keys, the bar and the move to the login page undone.
    for (const char* name : {settings_keys::kToken, settings_keys::kTokenExpiresAt, settings_keys::kUserNickname,
                             settings_keys::kUserAvatar}) {
        if (const auto removed = co_await settings.remove(key(name)); !removed) {
            co_return fail(removed.error());
        }
    }
    if (!stillShown(self)) {
        co_return;
    }
    // Without a frame there is no bar, and goToLogin also does nothing.
    if (Messenger* bars = self->messenger()) {
        bars->showBar(MessageBar::plain(self->chinese() ? QStringLiteral("登录已过期，请重新登录")
                                                        : QStringLiteral("Session expired, please sign in again")));
    }
    self->goToLogin();
}

QCoro::Task<void> NuvPageState::_fetchDefaultGatewayIfLoggedIn() {
    QPointer<NuvPageState> self(this);
    SavedSettings& settings = *context_->settings;
    // The client and the bar duration are copied before the waits, for the same reason as the
    // clock in _checkTokenValidity.
    const ApiService api = *_api;
    const std::chrono::milliseconds noRecordBarDuration = options_.noDefaultGatewayBarDuration;

    // Every failure on the way ends the fetch silently.
    const auto hasToken = co_await hasSignInToken(settings);
    if (!hasToken || !*hasToken) {
        co_return;
    }
    const ApiResult answer = co_await api.webFetchDefaultGateway();
    // Four ways to stop quietly: the screen is gone, the request failed, the server did not report
    // ok, or there is no data.
    if (!stillShown(self) || !answer || !answer->ok || !answer->data) {
        co_return;
    }
    const std::optional<Json> record = defaultGatewayRecord(*answer->data);
    debugLine(QStringLiteral("fetched default gateway: ") + (record ? jsonToQString(*record) : QStringLiteral("null")));
    // A missing record gets a bar, with the duration from options (5000 ms by default). A record
    // that yields no node below ends the task without a bar.
    if (!record) {
        if (Messenger* bars = self->messenger()) {
            bars->showBar(MessageBar::plain(self->strings().nodeSelectionTitle(), noRecordBarDuration));
        }
        co_return;
    }
    const auto defaultNode = defaultGatewayNode(*record);
    if (!defaultNode) {
        co_return;
    }

    // The preference is read after the request, so the values used are the ones saved when the
    // answer arrived.
    const auto preference = co_await readLaunchPreference(settings);
    if (!preference) {
        co_return;
    }
    std::optional<NuvNode> storedNode;
    // A stored node that fails to parse is only logged; the default gateway is then selected too.
    if (preference->connectOnLaunch && !preference->storedJson.isEmpty()) {
        if (auto node = readStoredNode(preference->storedJson)) {
            storedNode = *node;
        } else {
            debugLine(QStringLiteral("failed to parse last_connected_node_json in fetchDefaultGateway: ") +
                      node.error());
        }
    }
    if (stillShown(self)) {
        // With connect_on_launch off, both are the gateway. With it on and a valid stored node,
        // the gateway is the default and the stored node stays selected.
        self->selectNodes(*defaultNode, storedNode.value_or(*defaultNode));
    }
}

}  // namespace halvane::ui
