/*
 * Builds each kind of ApiFailure with its display text fixed at construction. An HTTP failure
 * keeps its HttpException, a timeout names its limit in milliseconds, a decoding failure gets a
 * FormatException prefix, and a transport text is kept as given.
 */
#include "models/api_failure.hpp"

namespace halvane::ui {

QString HttpException::toString() const {
    return QStringLiteral("HttpException: %1 (status: %2)").arg(message).arg(status);
}

ApiFailure ApiFailure::http(HttpException exception) {
    // The text is taken before the exception is moved into the failure.
    QString text = exception.toString();
    return ApiFailure(Kind::Http, std::move(text), std::move(exception));
}

ApiFailure ApiFailure::timeout(std::chrono::milliseconds limit) {
    return ApiFailure(Kind::Timeout,
                      QStringLiteral("TimeoutException: no complete answer within %1 ms").arg(limit.count()));
}

ApiFailure ApiFailure::transport(QString text) {
    return ApiFailure(Kind::Transport, std::move(text));
}

ApiFailure ApiFailure::decoding(QString text) {
    return ApiFailure(Kind::Decoding, QStringLiteral("FormatException: ") + text);
}

QString ApiFailure::toString() const { return text_; }

std::optional<HttpException> ApiFailure::httpException() const {
    return kind_ == Kind::Http ? std::optional<HttpException>(http_) : std::nullopt;
}

}  // namespace halvane::ui
