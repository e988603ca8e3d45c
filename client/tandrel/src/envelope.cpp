/*
 * Builds the JSON envelope for engine answers: read_ok_status and error_response fill an
 * ApiResponse, and write_api_response writes it out by hand so its four members keep their fixed
 * order.
 */
#include "envelope.hpp"

namespace halvane::tandrel {

namespace {

void append_json(std::string& out, const nlohmann::json& value)
{
    // Texts the engine hands over are UTF-8; should one not be, the answer is still written.
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_text_or_null(std::string& out, const std::optional<std::string>& text)
{
    if (text) {
        append_json(out, nlohmann::json(*text));
    } else {
        out += "null";
    }
}

}  // namespace

ApiResponse read_ok_status(std::string_view text)
{
    // Parsed without exceptions: text that is not JSON comes back discarded and becomes the error
    // as it stands.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return error_response(std::string(text));
    }
    if (!value.is_object()) {
        return ApiResponse{true, std::nullopt, std::move(value), std::nullopt};
    }
    // ok starts true and only a boolean member changes it: {"ok":false,"status":"up"} gives ok
    // false, status "up" and the whole object as data, while an "ok" of 0 leaves it true.
    ApiResponse response{true, std::nullopt, nlohmann::json(), std::nullopt};
    if (const auto ok = value.find("ok"); ok != value.end() && ok->is_boolean()) {
        response.ok = ok->get<bool>();
    }
    if (const auto status = value.find("status"); status != value.end() && status->is_string()) {
        response.status = status->get<std::string>();
    }
    response.data = std::move(value);
    return response;
}

ApiResponse error_response(std::string error)
{
    return ApiResponse{false, std::nullopt, nlohmann::json(), std::move(error)};
}

server::Response write_api_response(const ApiResponse& response)
{
    std::string body = response.ok ? R"({"ok":true,"status":)" : R"({"ok":false,"status":)";
    append_text_or_null(body, response.status);
    body += R"(,"data":)";
    append_json(body, response.data);
    body += R"(,"error":)";
    append_text_or_null(body, response.error);
    body.push_back('}');
    return server::json_answer(std::move(body));
}

}  // namespace halvane::tandrel
