#include "pump_harness.hpp"

#include "forwarding.hpp"
#include "stop_pump.hpp"

#include <boost/asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace halvane::engine::test {

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A trailing newline gives no empty last line.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

PumpHarness::PumpHarness() : adapter(io.get_executor()), gateway(io.get_executor()) {}

PumpHarness::~PumpHarness()
{
    if (started_) {
        // A pump the test left running is stopped through the token, and failing to stop is a test
        // failure, not an exception from the destructor.
        EXPECT_TRUE(stop_pump(io, *token, result_)) << "the pump did not stop";
    }
}

void PumpHarness::start(std::chrono::steady_clock::duration write_timeout)
{
    started_ = true;
    asio::co_spawn(io,
                   relay_tunnel(std::make_unique<ForwardingAdapter>(adapter, released),
                                std::make_unique<ForwardingStream>(gateway, released, write_turns), write_timeout, token, bytes_in,
                                bytes_out, sink_),
                   [this](std::exception_ptr failure, RelayResult result) {
                       if (failure) {
                           // An exception escaping the pump resurfaces from the test's poll or run
                           // call.
                           std::rethrow_exception(failure);
                       }
                       result_ = std::move(result);
                   });
    settle();
}

void PumpHarness::settle()
{
    // Clears the stopped state left when a previous run ran out of work; without it later polls
    // would run nothing.
    io.restart();
    // Each pass may queue more handlers, so keep polling until a pass runs none.
    while (io.poll() > 0) {
    }
}

void PumpHarness::step()
{
    io.restart();
    io.poll_one();
}

RelayResult PumpHarness::finish()
{
    io.restart();
    // Returns early once no work is left; otherwise waits up to five seconds of real time.
    io.run_for(std::chrono::seconds(5));
    if (!result_) {
        throw std::runtime_error("the pump did not end");
    }
    return *result_;
}

std::vector<std::string> PumpHarness::stdout_lines() const { return lines_of(sink_.out()); }
std::vector<std::string> PumpHarness::stderr_lines() const { return lines_of(sink_.err()); }

}  // namespace halvane::engine::test
