#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::testing {

using namespace std::chrono_literals;

struct HttpAnswer {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    [[nodiscard]] std::optional<std::string> header(const std::string& name) const;
};

// A plain blocking TCP client for talking HTTP to the server byte by byte.
class LoopbackClient {
public:
    explicit LoopbackClient(const boost::asio::ip::tcp::endpoint& endpoint);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // False when the connection failed before all of the bytes were sent.
    bool send(std::string_view bytes);
    void shut_down_sending();

    // The next answer (head and Content-Length body); none when the connection closes or nothing
    // complete arrives in time.
    std::optional<HttpAnswer> read_answer(std::chrono::milliseconds timeout = 10s);

    // True when the server closes the connection (end of stream or reset) within the time, with
    // nothing more arriving before.
    bool closed_without_answer(std::chrono::milliseconds timeout = 10s);

    // True when neither bytes nor a close arrive for the whole time.
    bool silent_for(std::chrono::milliseconds duration);

private:
    enum class Received { Bytes, Closed, Nothing };
    Received receive(std::chrono::milliseconds timeout);

    int fd_ = -1;
    std::string pending_;
};

// One request on a fresh connection.
std::optional<HttpAnswer> request_once(const boost::asio::ip::tcp::endpoint& endpoint, std::string_view request);

// A request with a body and its Content-Length.
std::string request_with_body(std::string_view method, std::string_view target, std::string_view extra_headers,
                              std::string_view body);

}  // namespace halvane::testing
