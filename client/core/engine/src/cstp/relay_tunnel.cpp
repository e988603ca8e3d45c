#include "cstp/relay_tunnel.hpp"

#include "cstp/packet_pump.hpp"

#include <boost/asio/this_coro.hpp>

namespace halvane::engine {

asio::awaitable<RelayResult> relay_tunnel(std::unique_ptr<Adapter> adapter, std::unique_ptr<GatewayStream> stream,
                                          std::chrono::steady_clock::duration write_timeout,
                                          SharedCancellationToken cancel_token, ByteCounter bytes_in,
                                          ByteCounter bytes_out, EngineSink& sink)
{
    RelayResult result;
    {
        PacketPump pump(co_await asio::this_coro::executor, std::move(adapter), std::move(stream), write_timeout,
                        std::move(cancel_token), std::move(bytes_in), std::move(bytes_out), sink);
        result = co_await pump.run();
    }
    // The pump has released its buffers, the token, the adapter, the stream and the counters.
    co_return result;
}

}  // namespace halvane::engine
