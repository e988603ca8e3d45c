// ApiService::webLogin: the only operation that looks at the web answer's "code".

#include "api/web_login.hpp"

#include <limits>

#include "constants/settings_keys.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {

namespace {

// The value of one ASCII digit in base 16, or -1.
int digitValue(QChar c) {
    // Lower-casing first makes "A" to "F" count the same as "a" to "f". Any other character,
    // including non-ASCII digits, gives -1.
    const char16_t u = c.toLower().unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    return -1;
}

// Reads " -0x1F " as -31: blanks are trimmed, one sign is removed, then "0x" switches to base 16.
// A bare sign or a bare "0x" leaves nothing and gives none, as does any digit beyond the base.
std::optional<qint64> parseWholeNumber(QString text) {
    text = text.trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+'))) {
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulated as a magnitude so that the most negative value still fits.
    constexpr quint64 kMaxMagnitude = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 magnitude = 0;
    for (QChar c : text) {
        const int digit = digitValue(c);
        // The bound is checked before multiplying, so the magnitude never passes 2^63. In base 10,
        // a magnitude already above (2^63 - digit) / 10 is refused.
        if (digit < 0 || digit >= base || magnitude > (kMaxMagnitude - digit) / base) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
    }
    // 2^63 only fits as -2^63, so "9223372036854775808" without a minus is refused.
    if (magnitude == kMaxMagnitude && !negative) {
        return std::nullopt;
    }
    // Subtracting from zero in unsigned arithmetic wraps, so a magnitude of 2^63 becomes the most
    // negative qint64.
    return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

std::optional<QString> textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

std::optional<QString> tokenOf(const Json& answer) {
    // A token inside a "data" object wins. An absent or null one there falls back to the top-level
    // "token".
    if (auto data = answer.find("data"); data != answer.end() && data->is_object()) {
        if (auto token = textOf(*data, "token")) {
            return token;
        }
    }
    return textOf(answer, "token");
}

// With a "data" object, the result is a copy of it with "msg" set only when a message exists.
// Otherwise it is a new object holding any non-null "data" value, plus a "msg" that is null when
// there is no message.
Json successData(const Json& answer, const std::optional<QString>& message) {
    const Json messageValue = message ? Json(toUtf8(*message)) : Json(nullptr);
    auto data = answer.find("data");
    if (data != answer.end() && data->is_object()) {
        Json copy = *data;
        if (message) {
            copy["msg"] = messageValue;
        }
        return copy;
    }
    Json wrapped = Json::object();
    if (data != answer.end() && !data->is_null()) {
        wrapped["data"] = *data;
    }
    wrapped["msg"] = messageValue;
    return wrapped;
}

QCoro::Task<ApiResult> readLogin(QCoro::Task<ApiResult> request, AppContext* context) {
    ApiResult read = co_await std::move(request);
    // A failed request, or an answer without an object body, is passed on unchanged and its code
    // is never checked.
    if (!read || !read->data || !read->data->is_object()) {
        co_return read;
    }
    const Json& answer = *read->data;
    // A missing "code" counts as 0, so it fails like any code other than 1.
    const qint64 code = answer.contains("code") ? loginResultCode(answer["code"]) : 0;
    std::optional<QString> message = textOf(answer, "msg");
    if (!message) {
        message = textOf(answer, "message");
    }
    if (code != 1) {
        // The server's "msg", else its "message", becomes the error text, with a fixed default
        // when both are absent or null.
        co_return ApiResponse::err(message.value_or(QStringLiteral("登录失败")));
    }
    if (auto token = tokenOf(answer); token && !token->isEmpty()) {
        // The sign-in succeeded whether or not the token could be kept.
        co_await context->settings->setString(QString::fromLatin1(settings_keys::kToken), *token);
    }
    ApiResponse response = ApiResponse::makeOk(successData(answer, message), message);
    co_return response;
}

}  // namespace

// Unsigned integers above the qint64 range read as 0 instead of wrapping to a negative value.
qint64 loginResultCode(const Json& code) {
    if (code.is_number_integer()) {
        if (code.is_number_unsigned() && code.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
            return 0;
        }
        return code.get<qint64>();
    }
    if (code.is_string()) {
        return parseWholeNumber(QString::fromStdString(code.get<std::string>())).value_or(0);
    }
    return 0;
}

QCoro::Task<ApiResult> ApiService::webLogin(QString username, QString password) const {
    Json body = Json::object();
    body["username"] = toUtf8(username);
    body["password"] = toUtf8(password);
    // The raw request passes through readLogin, which checks the code and saves the token before
    // the caller sees the result.
    return readLogin(_postJson(QStringLiteral("/api/user/Public/login"), std::move(body), true), context_);
}

}  // namespace halvane::ui
