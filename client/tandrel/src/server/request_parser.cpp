#include "server/request_parser.hpp"

#include "server/request_error.hpp"

#include <boost/beast/core/string.hpp>

namespace halvane::server {

RequestParser::RequestParser(std::size_t max_head_bytes, std::size_t max_header_fields)
    : max_header_fields_(max_header_fields)
{
    header_limit(static_cast<std::uint32_t>(max_head_bytes));
    // The body is bounded by what the route does with it: dropped bodies cost nothing, decoded ones
    // are limited on their decoded size.
    body_limit(boost::none);
}

void RequestParser::discard_body() { decoder_.reset(); }

void RequestParser::decode_body(std::unique_ptr<decoding::BodyDecoder> decoder, std::string& body, std::size_t limit)
{
    decoder_ = std::move(decoder);
    body_ = &body;
    body_limit_ = limit;
}

void RequestParser::on_request_impl(http::verb method, boost::beast::string_view, boost::beast::string_view target,
                                    int version, boost::beast::error_code& ec)
{
    if (version != 10 && version != 11) {
        ec = RequestError::unsupported_version;
        return;
    }
    head_.method = method;
    head_.target.assign(target.data(), target.size());
    head_.version = static_cast<unsigned>(version);
}

void RequestParser::on_field_impl(http::field name, boost::beast::string_view, boost::beast::string_view value,
                                  boost::beast::error_code& ec)
{
    if (++fields_ > max_header_fields_) {
        ec = RequestError::too_many_fields;
        return;
    }
    const auto keep_first = [&](std::optional<std::string>& slot) {
        if (!slot) {
            slot.emplace(value.data(), value.size());
        }
    };
    switch (name) {
    case http::field::content_type: keep_first(head_.content_type); break;
    case http::field::content_encoding: keep_first(head_.content_encoding); break;
    case http::field::expect: head_.expect_continue = boost::beast::iequals(value, "100-continue"); break;
    case http::field::host: head_.hosts.emplace_back(value.data(), value.size()); break;
    case http::field::origin: keep_first(head_.origin); break;
    default: break;
    }
}

void RequestParser::on_header_impl(boost::beast::error_code&)
{
    if (const auto length = content_length()) {
        head_.content_length = *length;
    }
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view piece, boost::beast::error_code& ec)
{
    if (!decoder_) {
        return piece.size();
    }
    const auto growth = decoder_->write({piece.data(), piece.size()}, *body_, body_limit_);
    if (!growth) {
        decode_error_ = growth.error();
        ec = RequestError::body_undecodable;
        return 0;
    }
    if (*growth == decoding::Growth::OverLimit) {
        ec = RequestError::body_too_large;
        return 0;
    }
    return piece.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view piece,
                                              boost::beast::error_code& ec)
{
    return on_body_impl(piece, ec);
}

void RequestParser::on_finish_impl(boost::beast::error_code& ec)
{
    if (!decoder_) {
        return;
    }
    if (auto finished = decoder_->finish(); !finished) {
        decode_error_ = finished.error();
        ec = RequestError::body_undecodable;
    }
}

}  // namespace halvane::server
