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
    bool tooDeep = false;
    // Parsing itself does not recurse; what lies past the bound is not even kept.
    const Json::parser_callback_t measureDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxAnswerNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json value = Json::parse(utf8, measureDepth, false);
    if (tooDeep) {
        return ApiResponse::err(QStringLiteral("unreadable response: nested deeper than %1 levels").arg(kMaxAnswerNesting));
    }
    const ApiResponse unreadable = ApiResponse::err(QStringLiteral("non-json response: ") + text);
    if (value.is_discarded()) {
        return unreadable;
    }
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
