#pragma once

#include "server/request.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace halvane::server {

// The loopback API serves the programs on this machine that talk to it directly, and no web page.
// A page can reach 127.0.0.1 from the browser in two ways, and each leaves a mark no own client
// leaves: a cross-site request carries an Origin field, and a page under a host name that re-binds
// to 127.0.0.1 sends that name as Host (and an Origin too, on anything but a plain GET).
//
// Gives what the request is refused for ("Origin ..." or "Host ..."), or nothing when it may be
// served: no Origin field, and a Host of 127.0.0.1 or localhost with the port the request came in
// on, or no Host at all (HTTP/1.0 clients may send none).
std::optional<std::string> loopback_guard_refusal(const RequestHead& head, std::uint16_t local_port);

}  // namespace halvane::server
