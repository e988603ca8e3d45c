#pragma once

#include <boost/system/error_code.hpp>

#include <expected>
#include <string>

namespace halvane::engine {

enum class HttpErrorKind {
    timed_out,
    unexpected_end_of_stream,
    invalid_data,
    // The gateway stream itself failed; `stream_error` holds its code.
    stream,
};

// Why one exchange with the gateway failed. After any error the connection is not used again.
struct HttpError {
    HttpErrorKind kind;
    std::string text;
    boost::system::error_code stream_error{};

    static HttpError timed_out() { return {HttpErrorKind::timed_out, "timed out", {}}; }
    static HttpError closed(std::string text) { return {HttpErrorKind::unexpected_end_of_stream, std::move(text), {}}; }
    static HttpError invalid(std::string text) { return {HttpErrorKind::invalid_data, std::move(text), {}}; }
    static HttpError from_stream(boost::system::error_code error)
    {
        return {HttpErrorKind::stream, error.message(), error};
    }
};

template <class T>
using HttpResult = std::expected<T, HttpError>;

}  // namespace halvane::engine
