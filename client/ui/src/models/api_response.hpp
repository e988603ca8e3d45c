#pragma once

#include <QString>
#include <optional>

#include "models/json.hpp"

namespace halvane::ui {

// The record of every answer from either back end.
struct ApiResponse {
    bool ok = false;
    std::optional<QString> status;
    std::optional<Json> data;
    std::optional<QString> error;

    // The "ok" and "err" forms (named apart from the field `ok`).
    static ApiResponse makeOk(std::optional<Json> data = std::nullopt,
                              std::optional<QString> status = std::nullopt);
    static ApiResponse err(QString error);
    // Reads an envelope object; see the rules in the definition.
    static ApiResponse fromJson(const Json& object);

    QString toString() const;

    bool operator==(const ApiResponse&) const = default;
};

}  // namespace halvane::ui
