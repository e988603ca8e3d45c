#pragma once

#include <string>

namespace fast_gateway {

// The gateway's own TUN device (IP packets behind a virtio-net header), non-blocking, with its
// address, MTU and the up state set through the `ip` command. Removed when it is destroyed.
class TunDevice {
public:
    TunDevice(const std::string& name, const std::string& address_with_prefix, int mtu);
    ~TunDevice();
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;

    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace fast_gateway
