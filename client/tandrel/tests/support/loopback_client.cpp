/*
 * Implements a blocking HTTP client over a POSIX socket for tests: the constructor connects, send
 * writes every byte, and read_answer parses one response from a pending buffer that receive fills
 * through poll and recv. Bytes past one answer stay in pending_ for the next call, so pipelined
 * answers are read in order. closed_without_answer and silent_for check that buffer before
 * waiting. request_once and request_with_body wrap this for one-shot requests.
 */
#include "loopback_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace halvane::testing {

// Keys are stored in lower case, so callers must pass a lower-case name.
std::optional<std::string> HttpAnswer::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::nullopt : std::optional<std::string>(found->second);
}

LoopbackClient::LoopbackClient(const boost::asio::ip::tcp::endpoint& endpoint)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port());
    // Only IPv4 endpoints work here; asio's to_v4 throws for an IPv6 address.
    address.sin_addr.s_addr = htonl(endpoint.address().to_v4().to_uint());
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the server");
    }
}

LoopbackClient::~LoopbackClient()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool LoopbackClient::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process; a partial send loops on the rest.
        const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;  // the server may have closed already; the answer tells the test
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackClient::shut_down_sending() { ::shutdown(fd_, SHUT_WR); }

LoopbackClient::Received LoopbackClient::receive(std::chrono::milliseconds timeout)
{
    // A timeout (0) or a poll error both report Nothing; when the socket is readable, a recv of 0
    // (end of stream) or below (reset) reports Closed.
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) {
        return Received::Nothing;
    }
    char buffer[65536];
    const auto received = ::recv(fd_, buffer, sizeof buffer, 0);
    if (received <= 0) {
        return Received::Closed;
    }
    pending_.append(buffer, static_cast<std::size_t>(received));
    return Received::Bytes;
}

std::optional<HttpAnswer> LoopbackClient::read_answer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Clamped at zero, so a passed deadline still polls once without waiting.
    const auto remaining = [&] {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    };
    std::size_t head_end;
    // Keeps reading until the blank line that ends the head is buffered.
    while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (receive(remaining()) != Received::Bytes) {
            return std::nullopt;
        }
    }
    HttpAnswer answer;
    const std::string head = pending_.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    const std::string status_line = head.substr(0, line_end);
    // Takes the three characters after the first space: "HTTP/1.1 413 Payload Too Large" gives
    // 413.
    answer.status = static_cast<unsigned>(std::stoul(status_line.substr(status_line.find(' ') + 1, 3)));
    // Each later head line splits at its first colon, and its value starts at the first non-space
    // after it; a repeated header name keeps the last value.
    while (line_end != std::string::npos) {
        const auto start = line_end + 2;
        line_end = head.find("\r\n", start);
        const auto line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    // With no Content-Length the body is empty; chunked bodies are not decoded.
    const std::size_t length = std::stoul(answer.header("content-length").value_or("0"));
    // The head, the 4-byte separator and the body must all be buffered: with head_end 40 and
    // length 10, that is 54 bytes.
    while (pending_.size() < head_end + 4 + length) {
        if (receive(remaining()) != Received::Bytes) {
            return std::nullopt;
        }
    }
    answer.body = pending_.substr(head_end + 4, length);
    // Only this answer is consumed; anything after it stays for the next read.
    pending_.erase(0, head_end + 4 + length);
    return answer;
}

bool LoopbackClient::closed_without_answer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Any buffered or newly arriving byte means an answer began, so the loop ends with false.
    while (pending_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        switch (receive(std::max(0ms, left))) {
        case Received::Closed: return true;
        case Received::Nothing: return false;
        case Received::Bytes: break;
        }
    }
    return false;
}

bool LoopbackClient::silent_for(std::chrono::milliseconds duration)
{
    // Bytes already buffered count as not silent.
    return pending_.empty() && receive(duration) == Received::Nothing;
}

std::optional<HttpAnswer> request_once(const boost::asio::ip::tcp::endpoint& endpoint, std::string_view request)
{
    LoopbackClient client(endpoint);
    // The send result is ignored; a failed send shows up as no answer.
    client.send(request);
    return client.read_answer();
}

std::string request_with_body(std::string_view method, std::string_view target, std::string_view extra_headers,
                              std::string_view body)
{
    std::string request;
    request.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    request.append(extra_headers);
    request.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n\r\n");
    request.append(body);
    return request;
}

}  // namespace halvane::testing
