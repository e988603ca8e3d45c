#pragma once

#include "io/gateway_stream.hpp"

#include <memory>
#include <string>

namespace halvane::engine {

// A gateway stream that first gives back bytes already taken from it. The HTTP exchange may read
// past the tunnel answer: a gateway that starts sending frames at once puts them in the same TLS
// records, and the packet pump must see them.
class PrefixedGatewayStream final : public GatewayStream {
public:
    PrefixedGatewayStream(std::unique_ptr<GatewayStream> stream, std::string prefix)
        : stream_(std::move(stream)), prefix_(std::move(prefix))
    {
    }

    asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) override;
    asio::awaitable<IoResult<void>> write_messages(std::span<const asio::const_buffer> messages) override
    {
        return stream_->write_messages(messages);
    }
    asio::awaitable<IoResult<void>> flush() override { return stream_->flush(); }
    [[nodiscard]] bool has_unsent_output() const override { return stream_->has_unsent_output(); }

private:
    std::unique_ptr<GatewayStream> stream_;
    std::string prefix_;
    std::size_t consumed_ = 0;
};

}  // namespace halvane::engine
