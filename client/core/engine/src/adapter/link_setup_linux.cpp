/*
 * Configures a Linux link over rtnetlink: its MTU, its up flag, and its addresses, which it can
 * remove or add. Each public function opens its own netlink socket and builds one netlink::Request
 * from a fixed header plus attributes. Any errno becomes text prefixed with a description of the
 * step. remove_link_addresses reads a whole address dump before it deletes anything.
 * add_link_address checks the three addresses' IP versions and turns the netmask into a prefix
 * length before it sends.
 */
#include "adapter/link_setup_linux.hpp"

#include "netlink/netlink_socket.hpp"

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace halvane::engine {

namespace {

// Gives the address bytes in network order, 4 for IPv4 and 16 for IPv6, which is the form the
// address attributes and the prefix count use.
std::vector<std::byte> bytes_of(const asio::ip::address& address)
{
    std::vector<std::byte> bytes;
    const auto append = [&bytes](const auto& array) {
        const auto raw = std::as_bytes(std::span(array));
        bytes.assign(raw.begin(), raw.end());
    };
    if (address.is_v4()) {
        append(address.to_v4().to_bytes());
    } else {
        append(address.to_v6().to_bytes());
    }
    return bytes;
}

// The number of leading one bits, when the mask is such a run followed only by zeros.
std::optional<unsigned char> prefix_length_of(const asio::ip::address& netmask)
{
    unsigned length = 0;
    bool ended = false;
    for (const auto byte : bytes_of(netmask)) {
        const auto bits = std::to_integer<std::uint8_t>(byte);
        if (ended && bits != 0) {
            return std::nullopt;
        }
        const auto ones = static_cast<unsigned>(std::countl_one(bits));
        if (ones < 8) {
            // The cast drops the bits pushed past bit 7 by the shift of the promoted int.
            if (static_cast<std::uint8_t>(bits << ones) != 0) {
                return std::nullopt;
            }
            ended = true;
        }
        length += ones;
    }
    return static_cast<unsigned char>(length);
}

std::expected<void, std::string> change(netlink::Request& request, const std::string& what)
{
    auto socket = netlink::Socket::open();
    if (!socket) {
        return std::unexpected(what + ": " + std::strerror(socket.error()));
    }
    if (auto changed = socket->change(request); !changed) {
        return std::unexpected(what + ": " + std::strerror(changed.error()));
    }
    return {};
}

std::expected<void, std::string> change_link(int if_index, unsigned flags, std::optional<std::uint32_t> mtu,
                                             const std::string& what)
{
    ifinfomsg link{};
    link.ifi_family = AF_UNSPEC;
    link.ifi_index = if_index;
    link.ifi_flags = flags;
    // Setting ifi_change equal to the flags limits the change to those flags. With 0, as
    // set_link_mtu passes, no flag changes and only the MTU attribute applies.
    link.ifi_change = flags;
    netlink::Request request(RTM_NEWLINK, 0, link);
    if (mtu) {
        request.add(IFLA_MTU, *mtu);
    }
    return change(request, what);
}

}  // namespace

std::expected<void, std::string> set_link_mtu(int if_index, std::uint32_t mtu)
{
    return change_link(if_index, 0, mtu, "setting MTU " + std::to_string(mtu));
}

std::expected<void, std::string> bring_link_up(int if_index)
{
    return change_link(if_index, IFF_UP, std::nullopt, "bringing the link up");
}

std::expected<void, std::string> remove_link_addresses(int if_index)
{
    const std::string what = "removing old addresses";
    auto socket = netlink::Socket::open();
    if (!socket) {
        return std::unexpected(what + ": " + std::strerror(socket.error()));
    }
    ifaddrmsg query{};
    query.ifa_family = AF_UNSPEC;
    netlink::Request dump(RTM_GETADDR, 0, query);
    // The sequence number returned here is the one receive_dump reads the reply by.
    const auto sequence = socket->send_dump(dump);
    if (!sequence) {
        return std::unexpected(what + ": " + std::strerror(sequence.error()));
    }
    // Collected whole before any is deleted: the dump must not change under its own reading.
    std::vector<netlink::Request> deletions;
    const auto received = socket->receive_dump(*sequence, [&](const netlink::Message& message) -> std::expected<void, int> {
        if (message.type != RTM_NEWADDR) {
            return {};
        }
        // A message that does not parse ends the whole dump with its errno.
        const auto parsed = netlink::parse_payload<ifaddrmsg>(message.payload);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        const auto& [entry, attributes] = *parsed;
        // The query left the index at 0, so the dump covers every link, and other links' entries
        // are skipped here.
        if (entry.ifa_index != static_cast<std::uint32_t>(if_index)) {
            return {};
        }
        // Reusing the dumped header keeps family, prefix length and index equal to the address
        // being deleted.
        netlink::Request deletion(RTM_DELADDR, 0, entry);
        for (const auto attribute : {IFA_LOCAL, IFA_ADDRESS}) {
            if (const auto value = attributes.find(attribute)) {
                deletion.add_bytes(attribute, *value);
            }
        }
        deletions.push_back(std::move(deletion));
        return {};
    });
    if (!received) {
        return std::unexpected(what + ": " + std::strerror(received.error()));
    }
    for (auto& deletion : deletions) {
        // Deleting a primary IPv4 address takes its secondary ones with it.
        if (auto removed = socket->change(deletion); !removed && removed.error() != EADDRNOTAVAIL) {
            return std::unexpected(what + ": " + std::strerror(removed.error()));
        }
    }
    return {};
}

std::expected<void, std::string> add_link_address(int if_index, const asio::ip::address& address,
                                                  const asio::ip::address& destination,
                                                  const asio::ip::address& netmask)
{
    const auto what = "adding address " + address.to_string() + " netmask " + netmask.to_string();
    if (address.is_v4() != destination.is_v4() || address.is_v4() != netmask.is_v4()) {
        return std::unexpected(what + ": address, destination and netmask are of different IP versions");
    }
    const auto prefix_length = prefix_length_of(netmask);
    if (!prefix_length) {
        return std::unexpected(what + ": the netmask is not a prefix");
    }

    ifaddrmsg entry{};
    entry.ifa_family = address.is_v4() ? AF_INET : AF_INET6;
    // The run of ones is counted over 4 or 16 bytes, so the length is at most 32 or 128.
    entry.ifa_prefixlen = *prefix_length;
    entry.ifa_scope = RT_SCOPE_UNIVERSE;
    entry.ifa_index = static_cast<std::uint32_t>(if_index);
    // NLM_F_EXCL makes the kernel refuse an address the link already holds instead of replacing
    // it.
    netlink::Request request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, entry);
    request.add_bytes(IFA_LOCAL, bytes_of(address)).add_bytes(IFA_ADDRESS, bytes_of(destination));
    return change(request, what);
}

}  // namespace halvane::engine
