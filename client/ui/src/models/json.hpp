#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace halvane::ui {

// Keeps members in the order they were given or received: request bodies and stored records are
// written in a fixed key order.
using Json = nlohmann::ordered_json;

inline QString jsonToQString(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

inline std::string toUtf8(const QString& text) { return text.toStdString(); }

// The text form of a JSON value as the screens print it: a text as itself, anything else as
// compact JSON.
inline QString jsonTextForm(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : jsonToQString(value);
}

}  // namespace halvane::ui
