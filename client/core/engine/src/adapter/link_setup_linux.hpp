#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <string>

namespace halvane::engine {

namespace asio = boost::asio;

// The link settings a new TUN device gets through rtnetlink. Each step names itself in its error.

std::expected<void, std::string> set_link_mtu(int if_index, std::uint32_t mtu);

// `destination` equal to `address` gives an ordinary address with its subnet on the link; another
// destination makes it the peer of a point-to-point link. The prefix comes from `netmask`.
std::expected<void, std::string> add_link_address(int if_index, const asio::ip::address& address,
                                                  const asio::ip::address& destination,
                                                  const asio::ip::address& netmask);

std::expected<void, std::string> bring_link_up(int if_index);

// Takes every address off the link. A device left behind by an earlier program may still carry its
// addresses; adding ours beside them would fail on an equal one and leave stale ones in place.
std::expected<void, std::string> remove_link_addresses(int if_index);

}  // namespace halvane::engine
