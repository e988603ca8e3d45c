#pragma once

#include <QString>
#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>

namespace halvane::ui {

// Keeps members in the order they were given or received: request bodies and stored records are
// written in a fixed key order.
using Json = nlohmann::ordered_json;

inline QString jsonToQString(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Why a text was not taken as JSON.
enum class JsonRejection { Malformed, TooDeep };

// Parses `text`, refusing values nested deeper than `maxNesting`: parsing does not recurse, but
// copying, printing and destroying a value do, so a value from outside is bounded before anything
// else touches it. What lies past the bound is not even kept.
inline std::expected<Json, JsonRejection> parseJsonWithin(std::string_view text, int maxNesting) {
    bool tooDeep = false;
    const Json::parser_callback_t measureDepth = [&tooDeep, maxNesting](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= maxNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json value = Json::parse(text, measureDepth, false);
    if (tooDeep) {
        return std::unexpected(JsonRejection::TooDeep);
    }
    if (value.is_discarded()) {
        return std::unexpected(JsonRejection::Malformed);
    }
    return value;
}

inline std::string toUtf8(const QString& text) { return text.toStdString(); }

// The text form of a JSON value as the screens print it: a text as itself, anything else as
// compact JSON.
inline QString jsonTextForm(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : jsonToQString(value);
}

}  // namespace halvane::ui
