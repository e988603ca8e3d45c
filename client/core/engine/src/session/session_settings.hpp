#pragma once

#include "adapter/adapter.hpp"
#include "http/http_connection.hpp"
#include "sink/engine_sink.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvane::engine {

// The host-route operations the run calls; it drops whatever they report.
struct HostRouteOps {
    std::function<std::expected<void, std::string>(std::string_view gateway_address)> add;
    std::function<std::expected<void, std::string>(std::string_view address)> remove;
};

// Everything a connection run needs besides its arguments: the platform it works on and its time
// limits. The defaults are the product's; tests shorten them.
struct SessionSettings {
    // The write bound is also the packet pump's bound on each frame's write and flush.
    HttpTimeouts http;
    std::chrono::steady_clock::duration connect_timeout = std::chrono::seconds(5);
    // A gateway that accepts TCP but never finishes the handshake would otherwise hold the attempt,
    // and with it any disconnect, for ever.
    std::chrono::steady_clock::duration handshake_timeout = std::chrono::seconds(10);
    // Reconnect attempt n waits (2n + 2) of these.
    std::chrono::steady_clock::duration reconnect_unit = std::chrono::seconds(1);
    std::uint32_t max_reconnect_attempts = 10;
    HostRouteOps host_routes;
    AdapterFactory create_adapter;
    // Where the run's log records and console lines go.
    std::shared_ptr<EngineSink> sink;
};

}  // namespace halvane::engine
