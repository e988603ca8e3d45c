#pragma once

#include "io/io_result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <span>

namespace halvane::engine {

namespace asio = boost::asio;

// The byte stream to the gateway: TLS in the product, an in-memory stream in tests. The HTTP
// exchange and the packet pump run on it one after the other, on the engine thread's runtime.
//
// Every operation honours the cancellation of the coroutine that awaits it, so that callers can
// bound it with a timer. A read and a write may be outstanding at the same time, never two reads
// or two writes.
class GatewayStream {
public:
    virtual ~GatewayStream() = default;

    // Reads at least one byte into `into`. Only the gateway's orderly close (its TLS closing alert)
    // is asio::error::eof; a connection that ends any other way is an error.
    virtual asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) = 0;

    // Writes `messages` whole and in order, or fails. Each message travels as a unit of its own: over
    // TLS in records of its own, exactly one when it fits a record (16 KiB). The gateway takes each
    // record of the tunnel as one whole frame, so every frame must be a message of its own.
    virtual asio::awaitable<IoResult<void>> write_messages(std::span<const asio::const_buffer> messages) = 0;

    asio::awaitable<IoResult<void>> write_message(asio::const_buffer message)
    {
        auto written = co_await write_messages(std::span(&message, 1));
        co_return written;
    }

    // Pushes everything written so far towards the gateway, and whatever a read left owing it.
    virtual asio::awaitable<IoResult<void>> flush() = 0;

    // Whether bytes wait to go to the gateway that no write or flush under way takes along: what a
    // read owes the gateway (a TLS answer) and the socket did not take at once. A read never waits
    // for the gateway to take them, so that a gateway that waits for us to read cannot hold us up;
    // the next write or flush sends them.
    [[nodiscard]] virtual bool has_unsent_output() const = 0;
};

}  // namespace halvane::engine
