#pragma once

#include "adapter/adapter.hpp"
#include "io/gateway_stream.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <string>
#include <vector>

namespace halvane::engine::test {

// Stand-ins handed to the pump in place of an adapter or a stream that the test keeps looking at
// after the pump has released what it was given. Each notes its release in a shared list.

class ForwardingAdapter final : public Adapter {
public:
    ForwardingAdapter(Adapter& inner, std::vector<std::string>& released) : inner_(inner), released_(released) {}
    ~ForwardingAdapter() override { released_.emplace_back("adapter"); }

    asio::awaitable<IoResult<std::size_t>> read_packet(asio::mutable_buffer into) override
    {
        return inner_.read_packet(into);
    }
    IoResult<std::size_t> try_read_packet(asio::mutable_buffer into) override { return inner_.try_read_packet(into); }
    IoResult<PacketWrite> write_packet(asio::const_buffer packet) override { return inner_.write_packet(packet); }

private:
    Adapter& inner_;
    std::vector<std::string>& released_;
};

// Optionally lets each write and flush take `write_turns` turns of the runtime before it goes on, so
// that reads can finish while the pump is sending; `before_write`, when given, runs as each write
// begins, before those turns.
class ForwardingStream final : public GatewayStream {
public:
    ForwardingStream(GatewayStream& inner, std::vector<std::string>& released, std::size_t write_turns = 0,
                     std::function<void()> before_write = {})
        : inner_(inner), released_(released), write_turns_(write_turns), before_write_(std::move(before_write))
    {
    }
    ~ForwardingStream() override { released_.emplace_back("stream"); }

    asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) override
    {
        return inner_.read_some(into);
    }
    asio::awaitable<IoResult<void>> write_messages(std::span<const asio::const_buffer> messages) override
    {
        if (before_write_) {
            before_write_();
        }
        co_await take_turns();
        co_return co_await inner_.write_messages(messages);
    }
    asio::awaitable<IoResult<void>> flush() override
    {
        co_await take_turns();
        co_return co_await inner_.flush();
    }
    [[nodiscard]] bool has_unsent_output() const override { return inner_.has_unsent_output(); }

private:
    asio::awaitable<void> take_turns()
    {
        for (std::size_t turn = 0; turn < write_turns_; ++turn) {
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        }
    }

    GatewayStream& inner_;
    std::vector<std::string>& released_;
    std::size_t write_turns_;
    std::function<void()> before_write_;
};

}  // namespace halvane::engine::test
