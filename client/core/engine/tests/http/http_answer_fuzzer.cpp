// Feeds arbitrary bytes, split into reads at arbitrary points, to the answer reader: two exchanges
// on one connection, so that bytes left over by the first are parsed by the second. The stream ends
// after the last read, so every path ends without waiting for a time-out.
//
// Input layout (libFuzzer's FuzzedDataProvider): the gateway's bytes come from the front, each
// read's length (1 to 4096, two bytes) from the back. A seed is therefore an answer followed by the
// read lengths, last read first.
#include "http/http_connection.hpp"
#include "memory_gateway_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace halvane::engine;

namespace {

void check_answer(const HttpResult<HttpResponse>& answer)
{
    // Error texts are fixed or come from the stream; an error without one means a path was missed.
    if (!answer && answer.error().text.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // One runtime for every input: setting up a new one each time costs more than the input itself.
    static asio::io_context io;
    io.restart();
    test::MemoryGatewayStream gateway(io.get_executor());
    while (input.remaining_bytes() > 0) {
        const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 4096);
        gateway.feed(input.ConsumeBytesAsString(length));
    }
    gateway.close();

    HttpConnection connection(gateway);
    CookieJar jar;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto first = co_await connection.send_request("gateway.test:443", "POST", "/", jar, "body");
        check_answer(first);
        if (first) {
            check_answer(co_await connection.send_request("gateway.test:443", "CONNECT", "/CSCOSSLC/tunnel", jar,
                                                          std::nullopt));
        }
    }, [](std::exception_ptr escaped) {
        if (escaped) {
            std::rethrow_exception(escaped);
        }
    });
    io.run();
    return 0;
}
