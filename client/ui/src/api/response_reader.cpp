// How ApiService reads an answer of either back end into an ApiResponse.

#include "api/answer_bounds.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {

ApiResult ApiService::_parseResponse(int statusCode, const QString& reasonPhrase, const QString& text) {
    if (statusCode < 200 || statusCode > 299) {
        return std::unexpected(ApiFailure::http(
            HttpException{QStringLiteral("HTTP %1: %2").arg(statusCode).arg(reasonPhrase), statusCode}));
    }
    if (text.isEmpty()) {
        return ApiResponse::makeOk();
    }
    const std::string utf8 = text.toStdString();
    std::expected<Json, JsonRejection> parsed = parseJsonWithin(utf8, kMaxAnswerNesting);
    if (!parsed && parsed.error() == JsonRejection::TooDeep) {
        return ApiResponse::err(QStringLiteral("unreadable response: nested deeper than %1 levels").arg(kMaxAnswerNesting));
    }
    const ApiResponse unreadable = ApiResponse::err(QStringLiteral("non-json response: ") + text);
    if (!parsed) {
        return unreadable;
    }
    Json value = std::move(*parsed);
    if (!value.is_object()) {
        return ApiResponse::makeOk(std::move(value));
    }
    // The local control service's envelope.
    if (value.contains("ok")) {
        return ApiResponse::fromJson(value);
    }
    // A web answer or the bare metrics object: the whole object is the data.
    std::optional<QString> status;
    if (auto member = value.find("status"); member != value.end() && !member->is_null()) {
        if (!member->is_string()) {
            return unreadable;
        }
        status = QString::fromStdString(member->get<std::string>());
    }
    return ApiResponse::makeOk(std::move(value), std::move(status));
}

}  // namespace halvane::ui
