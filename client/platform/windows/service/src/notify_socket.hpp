#pragma once

#include <unique_fd.hpp>

#include <expected>
#include <string_view>

namespace halvane::service_host {

// The datagram socket on which systemd takes a notify-type service's state ("READY=1", ...).
class NotifySocket {
public:
    // `address` as systemd hands it in NOTIFY_SOCKET: a file-system path, or "@" and a name in the
    // abstract namespace. errno on failure.
    static std::expected<NotifySocket, int> connect(std::string_view address);

    std::expected<void, int> send(std::string_view message) const;

private:
    explicit NotifySocket(system::UniqueFd fd) : fd_(std::move(fd)) {}
    system::UniqueFd fd_;
};

}  // namespace halvane::service_host
