// Feeds arbitrary bytes to the server's request reading exactly as a connection would: the head
// with its limits, the body decoded under a limit, then the connect request reader.
#include "connect_request.hpp"
#include "decoding/body_decoder.hpp"
#include "server/json_body.hpp"
#include "server/request_parser.hpp"

#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halvane;
    constexpr std::size_t kLimit = 64 * 1024;
    boost::asio::const_buffer input(data, size);
    server::RequestParser parser(4096, 96);
    boost::beast::error_code error;
    input += parser.put(input, error);
    if (error || !parser.is_header_done()) {
        return 0;
    }
    static_cast<void>(parser.head().path());
    std::string body;
    if (server::is_json_content_type(parser.head().content_type)) {
        parser.decode_body(decoding::make_body_decoder(parser.head().content_encoding), body, kLimit);
    } else {
        parser.discard_body();
    }
    while (!parser.is_done() && input.size() > 0) {
        const auto used = parser.put(input, error);
        if (error || used == 0) {
            break;
        }
        input += used;
    }
    if (!parser.is_done() && !error) {
        parser.put_eof(error);
    }
    if (body.size() > kLimit + decoding::kDecodeStep) {
        __builtin_trap();  // the limit must hold whatever the encoding
    }
    static_cast<void>(tandrel::parse_connect_request(body));
    return 0;
}
