#pragma once

#include "route/forward_table.hpp"
#include "sink/engine_sink.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace halvane::engine {

// The /32 route that keeps the gateway reachable outside the tunnel while it runs. Both operations
// give an error text on failure, which the connection run drops. A table that cannot be read also
// leaves a standard-output line with the system's error number on `sink`.

// Adds a route to `gateway_address` (dotted decimal, or IPv6 text, for which nothing is added) that
// copies the default route with the lowest metric, marked as a static route of its own. An existing /32 to the address counts as done.
std::expected<void, std::string> add_host_route(ForwardTable& table, std::string_view gateway_address,
                                                EngineSink& sink);

// Deletes every /32 route to `address`; nothing to delete is success.
std::expected<void, std::string> remove_host_route(ForwardTable& table, std::string_view address,
                                                   EngineSink& sink);

}  // namespace halvane::engine
