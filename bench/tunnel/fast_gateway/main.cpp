// A gateway for benchmarks, fast enough that the tunnel's client is the slower end: the login
// answers, the tunnel request and the CSTP frames, relayed to a TUN device of its own. It serves one
// connection at a time and accepts any credentials; the tests' gateway with checks and a record is
// tests/peers/fake_gateway.py.
//
//   fast_gateway --cert FILE --key FILE --listen ADDRESS --port N --tun NAME --tun-address CIDR
//                [--address 198.51.100.2] [--netmask 255.255.255.0] [--mtu 1472]
//
// Prints "READY <port>" once it listens; runs until it is killed.
#include "login_exchange.hpp"
#include "tls_channel.hpp"
#include "tun_device.hpp"
#include "tunnel_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace {

std::map<std::string, std::string> parse_options(int argc, char** argv)
{
    std::map<std::string, std::string> options{
        {"--listen", "127.0.0.1"}, {"--port", "0"}, {"--address", "198.51.100.2"},
        {"--netmask", "255.255.255.0"}, {"--mtu", "1472"}, {"--tun-address", "198.51.100.1/24"}};
    for (int i = 1; i + 1 < argc; i += 2) {
        options[argv[i]] = argv[i + 1];
    }
    for (const char* required : {"--cert", "--key", "--tun"}) {
        if (!options.contains(required)) {
            throw std::runtime_error(std::string(required) + " is required");
        }
    }
    return options;
}

int listen_on(const std::string& address, int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(listener, 16) != 0) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(errno));
    }
    return listener;
}

int bound_port(int listener)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace fast_gateway;
    try {
        const auto options = parse_options(argc, argv);
        const int mtu = std::stoi(options.at("--mtu"));
        const TunnelAnswer tunnel{options.at("--address"), options.at("--netmask"), mtu};
        auto context = make_server_context(options.at("--cert"), options.at("--key"));
        TunDevice tun(options.at("--tun"), options.at("--tun-address"), mtu);
        const int listener = listen_on(options.at("--listen"), std::stoi(options.at("--port")));
        std::printf("READY %d\n", bound_port(listener));
        std::fflush(stdout);
        for (;;) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            const int on = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            TlsChannel channel(context.get(), connection);
            if (channel.handshake() && answer_until_tunnel(channel, tunnel)) {
                relay_tunnel(channel, tun.fd());
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "fast_gateway: %s\n", failure.what());
        return 1;
    }
}
