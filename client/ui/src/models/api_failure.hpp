#pragma once

#include <QString>
#include <chrono>
#include <expected>
#include <optional>

#include "models/api_response.hpp"

namespace halvane::ui {

// The client's own failure for an HTTP status outside 200-299.
struct HttpException {
    QString message;  // "HTTP <code>: <reason phrase>"
    int status = 0;

    QString toString() const;
};

// Why an operation produced no ApiResponse. Callers show toString() or drop it.
class ApiFailure {
public:
    enum class Kind { Http, Timeout, Transport, Decoding };

    static ApiFailure http(HttpException exception);
    static ApiFailure timeout(std::chrono::milliseconds limit);
    static ApiFailure transport(QString text);
    static ApiFailure decoding(QString text);

    Kind kind() const { return kind_; }
    // The HTTP failure, when that is what this is.
    std::optional<HttpException> httpException() const;
    QString toString() const;

private:
    ApiFailure(Kind kind, QString text, HttpException http = {})
        : kind_(kind), text_(std::move(text)), http_(std::move(http)) {}

    Kind kind_;
    QString text_;
    HttpException http_;  // set for Kind::Http only
};

using ApiResult = std::expected<ApiResponse, ApiFailure>;

}  // namespace halvane::ui
