/*
 * Reads hand out the held prefix first, as much as each buffer takes, then go to the wrapped
 * stream.
 */
#include "io/prefixed_gateway_stream.hpp"

#include <algorithm>
#include <cstring>

namespace halvane::engine {

asio::awaitable<IoResult<std::size_t>> PrefixedGatewayStream::read_some(asio::mutable_buffer into)
{
    if (consumed_ == prefix_.size()) {
        co_return co_await stream_->read_some(into);
    }
    const auto n = std::min(into.size(), prefix_.size() - consumed_);
    std::memcpy(into.data(), prefix_.data() + consumed_, n);
    consumed_ += n;
    if (consumed_ == prefix_.size()) {
        // Emptying the prefix frees it; with consumed_ at zero the first test holds from now on.
        prefix_ = std::string();
        consumed_ = 0;
    }
    co_return n;
}

}  // namespace halvane::engine
