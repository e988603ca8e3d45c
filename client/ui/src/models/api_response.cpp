#include "models/api_response.hpp"

namespace halvane::ui {

ApiResponse ApiResponse::makeOk(std::optional<Json> data, std::optional<QString> status) {
    return ApiResponse{.ok = true, .status = std::move(status), .data = std::move(data), .error = std::nullopt};
}

ApiResponse ApiResponse::err(QString error) {
    return ApiResponse{.ok = false, .status = std::nullopt, .data = std::nullopt, .error = std::move(error)};
}

namespace {

std::optional<QString> textMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

}  // namespace

ApiResponse ApiResponse::fromJson(const Json& object) {
    ApiResponse response;
    auto ok = object.find("ok");
    // Only the JSON boolean true counts: "true" or 1 from a confused peer must not read as success.
    response.ok = ok != object.end() && ok->is_boolean() && ok->get<bool>();
    response.status = textMember(object, "status");
    response.error = textMember(object, "error");
    // A null "data" is no data: it must not stand for the answer's other members either.
    if (auto data = object.find("data"); data != object.end()) {
        if (!data->is_null()) {
            response.data = *data;
        }
    } else if (auto raw = object.find("raw"); raw != object.end()) {
        response.data = *raw;
    } else {
        Json rest = object;
        rest.erase("ok");
        rest.erase("status");
        rest.erase("error");
        response.data = std::move(rest);
    }
    return response;
}

QString ApiResponse::toString() const {
    auto orNull = [](const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); };
    return QStringLiteral("ApiResponse(ok: %1, status: %2, data: %3, error: %4)")
        .arg(ok ? QStringLiteral("true") : QStringLiteral("false"), orNull(status),
             data ? jsonTextForm(*data) : QStringLiteral("null"), orNull(error));
}

}  // namespace halvane::ui
