// _LoginPageState._handleSignIn: the sign-in against the web API and the saves of an accepted one.

#include "app.hpp"
#include "app_context.hpp"
#include "constants/settings_keys.hpp"
#include "pages/login_page_state.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {

namespace {

bool stillShown(const QPointer<LoginPageState>& self) { return self && self->isShown(); }

// The text form of a member, absent when it is missing or null.
std::optional<QString> textMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

// What a thrown failure looks like after "Network error: ".
QString failureText(const ApiFailure& failure) {
    if (auto http = failure.httpException()) {
        return http->message;
    }
    return failure.toString();
}

// The success bar's text: "msg" of the data when it holds that key (nothing when null), else the
// result's status.
std::optional<QString> successText(const ApiResponse& result) {
    if (result.data && result.data->is_object() && result.data->contains("msg")) {
        return textMember(*result.data, "msg");
    }
    return result.status;
}

// Saves what an accepted sign-in brought, in order; the first failure's text, if any. It needs
// nothing of the screen, which may be gone by the time the answer arrives.
QCoro::Task<std::optional<QString>> saveSignIn(SavedSettings& settings, std::function<qint64()> currentTimeMs,
                                               QString username, QString password, std::optional<Json> data) {
    using namespace settings_keys;
    const qint64 now = currentTimeMs();
    auto saved = co_await settings.setString(QString::fromLatin1(kUsername), username);
    if (saved) {
        saved = co_await settings.setString(QString::fromLatin1(kPassword), password);
    }
    const Json none;
    const Json& answer = data && data->is_object() ? *data : none;
    const std::optional<QString> token = answer.is_object() ? textMember(answer, "token") : std::nullopt;
    if (saved && token) {
        const Json user = answer.value("user", Json());
        auto userText = [&](const char* key) {
            return user.is_object() ? textMember(user, key) : std::nullopt;
        };
        saved = co_await settings.setString(QString::fromLatin1(kToken), *token);
        if (saved) {
            // The same word in both languages.
            saved = co_await settings.setString(QString::fromLatin1(kUserNickname),
                                                userText("user_nickname").value_or(QStringLiteral("游客")));
        }
        if (saved) {
            saved = co_await settings.setString(QString::fromLatin1(kUserAvatar), userText("avatar").value_or(QString()));
        }
        if (saved) {
            saved = co_await settings.setString(QString::fromLatin1(kInviteCode),
                                                userText("invite_code").value_or(QString()));
        }
        if (saved) {
            saved = co_await settings.setInt(QString::fromLatin1(kTokenExpiresAt), now + LoginPageState::kTokenLifetimeMs);
        }
    }
    if (!saved) {
        co_return saved.error();
    }
    co_return std::nullopt;
}

}  // namespace

void LoginPageState::signIn() {
    // The button is disabled while busy; this holds for any other road in too.
    if (!isLoading_) {
        _handleSignIn();
    }
}

QCoro::Task<void> LoginPageState::_handleSignIn() {
    QPointer<LoginPageState> self(this);
    const QString username = username_.trimmed();
    const QString password = password_;
    if (username.isEmpty()) {
        _showErrorSnackBar(strings().pleaseEnterUsername());
        co_return;
    }
    if (password.trimmed().isEmpty()) {
        _showErrorSnackBar(strings().pleaseEnterPassword());
        co_return;
    }
    setLoading(true);

    // The page stack deletes this state with its page, also while the answer is on its way: what
    // the saves need is taken now.
    SavedSettings& settings = *context_->settings;
    std::function<qint64()> currentTimeMs = options_.currentTimeMs;
    const ApiService api = ApiService::web(*context_);
    const ApiResult result = co_await api.webLogin(username, password);
    std::optional<QString> thrown;
    if (!result) {
        thrown = failureText(result.error());
    } else if (result->ok) {
        thrown = co_await saveSignIn(settings, std::move(currentTimeMs), username, password, result->data);
        if (!thrown) {
            if (!stillShown(self)) {
                co_return;
            }
            if (const std::optional<QString> text = successText(*result); text && !text->isEmpty()) {
                self->showPlainBar(*text);
            }
            self->goHome();
        }
    } else if (stillShown(self)) {
        const QString reason = result->error.value_or(result->status.value_or(
            self->chinese() ? QStringLiteral("未知错误") : QStringLiteral("Unknown error")));
        self->_showErrorSnackBar(self->strings().loginFailedPrefix() + reason);
    }
    if (thrown && stillShown(self)) {
        self->_showErrorSnackBar(self->strings().networkErrorPrefix() + *thrown);
    }
    if (stillShown(self)) {
        self->setLoading(false);
    }
}

}  // namespace halvane::ui
