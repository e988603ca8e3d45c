#pragma once

#include "io/io_result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>

#include <cstddef>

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

    // Writes every byte of `bytes` or fails.
    virtual asio::awaitable<IoResult<void>> write_all(asio::const_buffer bytes) = 0;

    // Pushes everything written so far towards the gateway.
    virtual asio::awaitable<IoResult<void>> flush() = 0;
};

}  // namespace halvane::engine
