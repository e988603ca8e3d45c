#include "server/loopback_guard.hpp"

#include <boost/beast/core/string.hpp>
#include <fmt/format.h>

#include <string_view>

namespace halvane::server {

namespace {

// Enough of a refused value to recognise it in the log, however long the client made it.
constexpr std::size_t kShownLength = 200;

std::string refusal(std::string_view field, std::string_view value)
{
    return fmt::format("{} {:?}{}", field, value.substr(0, kShownLength), value.size() > kShownLength ? "..." : "");
}

bool is_own_host(std::string_view host, std::uint16_t local_port)
{
    const auto port = fmt::format(":{}", local_port);
    if (!host.ends_with(port)) {
        return false;
    }
    // Host names are compared without regard to letter case.
    const auto name = host.substr(0, host.size() - port.size());
    return name == "127.0.0.1" || boost::beast::iequals(name, "localhost");
}

}  // namespace

std::optional<std::string> loopback_guard_refusal(const RequestHead& head, std::uint16_t local_port)
{
    if (head.origin) {
        return refusal("Origin", *head.origin);
    }
    for (const auto& host : head.hosts) {
        if (!is_own_host(host, local_port)) {
            return refusal("Host", host);
        }
    }
    return std::nullopt;
}

}  // namespace halvane::server
