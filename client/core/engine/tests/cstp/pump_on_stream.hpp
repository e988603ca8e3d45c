#pragma once

#include "forwarding.hpp"
#include "memory_adapter.hpp"
#include "recording_sink.hpp"
#include "stop_pump.hpp"

#include "cstp/relay_tunnel.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvane::engine::test {

// A fixture for relay_tunnel on a stream the test brings (real TLS, say) and an in-memory adapter,
// on one runtime: the pump's shared inputs, the adapter's release noted, and the result once the
// pump has ended. A pump still running when the test ends is stopped before the fixture goes.
class PumpOnStream : public testing::Test {
protected:
    void TearDown() override
    {
        if (started_) {
            EXPECT_TRUE(stop_pump(io, *token, result)) << "the pump did not stop";
        }
    }

    void start_pump(std::unique_ptr<GatewayStream> stream, std::chrono::steady_clock::duration write_timeout)
    {
        started_ = true;
        asio::co_spawn(io,
                       relay_tunnel(std::make_unique<ForwardingAdapter>(adapter, released), std::move(stream),
                                    write_timeout, token, bytes_in, bytes_out, sink),
                       [this](std::exception_ptr failure, RelayResult outcome) {
                           if (failure) {
                               std::rethrow_exception(failure);
                           }
                           result = std::move(outcome);
                       });
    }

    asio::io_context io;
    MemoryAdapter adapter{io.get_executor()};
    std::vector<std::string> released;
    SharedCancellationToken token = CancellationToken::make();
    ByteCounter bytes_in = make_byte_counter();
    ByteCounter bytes_out = make_byte_counter();
    std::optional<RelayResult> result;
    RecordingSink sink;

private:
    bool started_ = false;
};

}  // namespace halvane::engine::test
