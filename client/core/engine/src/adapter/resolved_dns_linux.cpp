#include "adapter/resolved_dns_linux.hpp"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace halvane::engine {

namespace {

struct BusRelease {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageRelease {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusRelease>;
using BusMessage = std::unique_ptr<sd_bus_message, MessageRelease>;

struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
};

// The resolver's own words when it gave any, else the system's.
std::string failure(int result, const char* message = nullptr)
{
    return "handing DNS servers to systemd-resolved: " + std::string(message ? message : std::strerror(-result));
}

int append_server(sd_bus_message* call, const asio::ip::address& server)
{
    std::vector<unsigned char> bytes;
    if (server.is_v4()) {
        const auto v4 = server.to_v4().to_bytes();
        bytes.assign(v4.begin(), v4.end());
    } else {
        const auto v6 = server.to_v6().to_bytes();
        bytes.assign(v6.begin(), v6.end());
    }
    int result = sd_bus_message_open_container(call, 'r', "iay");
    if (result >= 0) {
        result = sd_bus_message_append(call, "i", server.is_v4() ? AF_INET : AF_INET6);
    }
    if (result >= 0) {
        result = sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size());
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(call);
    }
    return result;
}

// SetLinkDNS(ia(iay)): the link, then each server as its address family and its address bytes.
int append_servers(sd_bus_message* call, int if_index, const std::vector<asio::ip::address>& servers)
{
    int result = sd_bus_message_append(call, "i", if_index);
    if (result >= 0) {
        result = sd_bus_message_open_container(call, 'a', "(iay)");
    }
    for (const auto& server : servers) {
        if (result < 0) {
            return result;
        }
        result = append_server(call, server);
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(call);
    }
    return result;
}

}  // namespace

std::expected<DnsHandoff, std::string> hand_dns_to_resolved(int if_index,
                                                            const std::vector<asio::ip::address>& servers)
{
    sd_bus* raw_bus = nullptr;
    int result = sd_bus_open_system(&raw_bus);
    // No socket, or one nobody listens on: the machine runs no system bus, so no resolver either.
    if (result == -ENOENT || result == -ECONNREFUSED) {
        return DnsHandoff{DnsHandoff::Outcome::resolver_absent, {}};
    }
    if (result < 0) {
        return DnsHandoff{DnsHandoff::Outcome::bus_unreachable, std::strerror(-result)};
    }
    const Bus bus(raw_bus);

    sd_bus_message* raw_call = nullptr;
    result = sd_bus_message_new_method_call(bus.get(), &raw_call, "org.freedesktop.resolve1",
                                            "/org/freedesktop/resolve1", "org.freedesktop.resolve1.Manager",
                                            "SetLinkDNS");
    if (result < 0) {
        return std::unexpected(failure(result));
    }
    const BusMessage call(raw_call);
    // Asking for a resolver that is installed but stopped, disabled or masked would have the bus
    // start it, or fail trying; either way the DNS servers are not ours to bring it up for.
    result = sd_bus_message_set_auto_start(call.get(), 0);
    if (result >= 0) {
        result = append_servers(call.get(), if_index, servers);
    }
    if (result < 0) {
        return std::unexpected(failure(result));
    }

    BusError error;
    sd_bus_message* raw_reply = nullptr;
    result = sd_bus_call(bus.get(), call.get(), 0, &error.error, &raw_reply);
    const BusMessage reply(raw_reply);
    if (result >= 0) {
        return DnsHandoff{DnsHandoff::Outcome::applied, {}};
    }
    if (sd_bus_error_has_names(&error.error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
        return DnsHandoff{DnsHandoff::Outcome::resolver_absent, {}};
    }
    return std::unexpected(failure(result, error.error.message));
}

}  // namespace halvane::engine
