#pragma once

#include "decoding/body_decoder.hpp"
#include "server/request.hpp"

#include <boost/beast/http/basic_parser.hpp>

#include <memory>
#include <string>

namespace halvane::server {

// Reads one request: the head into a RequestHead, with the version and field-count limits, and the
// body either dropped or decoded onto a text under a limit on the decoded size. Refusals it makes
// itself come out as RequestError codes.
class RequestParser final : public http::basic_parser<true> {
public:
    RequestParser(std::size_t max_head_bytes, std::size_t max_header_fields);

    [[nodiscard]] const RequestHead& head() const { return head_; }
    [[nodiscard]] RequestHead take_head() { return std::move(head_); }

    // Chooses what happens to the body; called once the head is complete. Decoding runs on the
    // worker thread as the pieces arrive: each piece is at most one read buffer, the decoded body
    // stops at its limit, so a worker spends at most a few milliseconds on any one request, less
    // than handing pieces to another thread and back would cost.
    void discard_body();
    void decode_body(std::unique_ptr<decoding::BodyDecoder> decoder, std::string& body, std::size_t limit);

    // The decoder's complaint after a body_undecodable refusal.
    [[nodiscard]] const std::string& decode_error() const { return decode_error_; }

private:
    void on_request_impl(http::verb method, boost::beast::string_view method_text, boost::beast::string_view target,
                         int version, boost::beast::error_code& ec) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
    void on_field_impl(http::field name, boost::beast::string_view name_text, boost::beast::string_view value,
                       boost::beast::error_code& ec) override;
    void on_header_impl(boost::beast::error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>&, boost::beast::error_code&) override {}
    std::size_t on_body_impl(boost::beast::string_view piece, boost::beast::error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view piece,
                                   boost::beast::error_code& ec) override;
    void on_finish_impl(boost::beast::error_code& ec) override;

    std::size_t max_header_fields_;
    std::size_t fields_ = 0;
    RequestHead head_;

    std::unique_ptr<decoding::BodyDecoder> decoder_;  // null: the body is dropped
    std::string* body_ = nullptr;
    std::size_t body_limit_ = 0;
    std::string decode_error_;
};

}  // namespace halvane::server
