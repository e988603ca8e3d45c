#pragma once

#include "memory_adapter.hpp"
#include "memory_gateway_stream.hpp"
#include "recording_sink.hpp"

#include "cstp/relay_tunnel.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace halvane::engine::test {

// relay_tunnel over an in-memory adapter and gateway that the test keeps: the pump gets stand-ins
// that forward to them and note when the pump releases them. The test feeds input, lets the pump run
// until it waits again (settle) or only one step further (step), and finally runs it to its end;
// the console lines it reports on the way are kept in its sink. A pump still running when the harness
// goes (the test gave up) is stopped first.
class PumpHarness {
public:
    PumpHarness();
    PumpHarness(const PumpHarness&) = delete;
    PumpHarness& operator=(const PumpHarness&) = delete;
    ~PumpHarness();

    void start(std::chrono::steady_clock::duration write_timeout = std::chrono::seconds(3));
    // Runs everything that is ready, until the pump waits for a source again (or has ended).
    void settle();
    // Runs at most one ready handler.
    void step();
    // Runs until the pump has ended (at most a few seconds) and gives its result.
    RelayResult finish();

    [[nodiscard]] bool ended() const { return result_.has_value(); }
    [[nodiscard]] std::vector<std::string> stdout_lines() const;
    [[nodiscard]] std::vector<std::string> stderr_lines() const;

    asio::io_context io;
    MemoryAdapter adapter;
    MemoryGatewayStream gateway;
    SharedCancellationToken token = CancellationToken::make();
    ByteCounter bytes_in = make_byte_counter();
    ByteCounter bytes_out = make_byte_counter();
    // "adapter" and "stream" in the order the pump released them.
    std::vector<std::string> released;
    // How many turns of the runtime each write and flush to the gateway takes before it completes,
    // so that reads can finish while the pump is sending.
    std::size_t write_turns = 0;

private:
    bool started_ = false;
    std::optional<RelayResult> result_;
    RecordingSink sink_;
};

}  // namespace halvane::engine::test
