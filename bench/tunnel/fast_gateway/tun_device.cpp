#include "tun_device.hpp"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace fast_gateway {

namespace {

void run_ip(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ip"));
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp("ip", argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("ip " + arguments.front() + " failed");
    }
}

}  // namespace

TunDevice::TunDevice(const std::string& name, const std::string& address_with_prefix, int mtu)
    : fd_(::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC))
{
    if (fd_ < 0) {
        throw std::runtime_error(std::string("opening /dev/net/tun: ") + std::strerror(errno));
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // Every packet comes and goes behind a device header: a write may hand over a run of joined
    // segments (SegmentMerge), and a read gives large TCP packets with checksums left open, which
    // SegmentSplit finishes; so the system does per packet what it would otherwise do per segment.
    request.ifr_flags = IFF_TUN | IFF_NO_PI | IFF_VNET_HDR;
    if (::ioctl(fd_, TUNSETIFF, &request) != 0) {
        ::close(fd_);
        throw std::runtime_error("creating " + name + ": " + std::strerror(errno));
    }
    if (::ioctl(fd_, TUNSETOFFLOAD, TUN_F_CSUM | TUN_F_TSO4) != 0) {
        ::close(fd_);
        throw std::runtime_error("offloads of " + name + ": " + std::strerror(errno));
    }
    // A long queue, so that a moment without the processor drops no packets on the gateway's side
    // and the measured losses are the client's.
    run_ip({"link", "set", name, "mtu", std::to_string(mtu), "txqueuelen", "10000"});
    run_ip({"addr", "add", address_with_prefix, "dev", name});
    run_ip({"link", "set", name, "up"});
}

TunDevice::~TunDevice() { ::close(fd_); }

}  // namespace fast_gateway
