#pragma once

#include "adapter/adapter.hpp"
#include "control/byte_counter.hpp"
#include "control/cancellation_token.hpp"
#include "io/gateway_stream.hpp"
#include "sink/engine_sink.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace halvane::engine {

namespace asio = boost::asio;

// How the packet pump ended: a value for the clean end, "shutdown" (the token was cancelled, the
// gateway sent a disconnect or terminate frame, or either side's stream ended), after which the run
// stops without reconnecting; otherwise the error text, after which the run may reconnect.
using RelayResult = std::expected<void, std::string>;

// The packet pump of an accepted tunnel: moves every IP packet from the adapter to the gateway as a
// CSTP data frame and every data frame from the gateway into the adapter, answers the gateway's
// dead-peer requests and keep-alives, and adds the packet bytes to `bytes_in` (adapter to gateway)
// and `bytes_out` (gateway to adapter). Each frame sent is written within `write_timeout` and then
// flushed within a fresh `write_timeout`; the data frames of the packets that were already waiting in
// the adapter together go out in one such write, and count once it and its flush have succeeded.
//
// It owns the adapter and the stream and releases both before it returns. It runs on the calling
// coroutine's executor, which must be single-threaded. Its end-of-stream notes and dead-peer answers
// are standard-output lines on `sink` and its read errors standard-error lines, one line each.
asio::awaitable<RelayResult> relay_tunnel(std::unique_ptr<Adapter> adapter, std::unique_ptr<GatewayStream> stream,
                                          std::chrono::steady_clock::duration write_timeout,
                                          SharedCancellationToken cancel_token, ByteCounter bytes_in,
                                          ByteCounter bytes_out, EngineSink& sink);

}  // namespace halvane::engine
