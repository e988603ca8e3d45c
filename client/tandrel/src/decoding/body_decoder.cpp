/*
 * Chooses a decoder for a request body from its Content-Encoding header. Names are matched one at
 * a time, ignoring case, and anything unknown or unreadable falls back to the identity decoder.
 */
#include "decoding/body_decoder.hpp"

#include "decoding/decoders.hpp"

#include <algorithm>
#include <cctype>

namespace halvane::decoding {

namespace {

bool visible_ascii(std::string_view text)
{
    // Only tab and printable ASCII count; any other byte sends the header to the identity decoder.
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

bool same_name(std::string_view value, std::string_view name)
{
    return std::ranges::equal(value, name, [](char a, char b) {
        // Only the header side is lowercased, so the names passed in must be lowercase.
        // std::ranges::equal also requires equal lengths.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::unique_ptr<BodyDecoder> make_body_decoder(std::optional<std::string_view> content_encoding)
{
    // A missing header selects the identity decoder.
    if (!content_encoding || !visible_ascii(*content_encoding)) {
        return make_identity_decoder();
    }
    if (same_name(*content_encoding, "gzip")) {
        return make_gzip_decoder();
    }
    if (same_name(*content_encoding, "deflate")) {
        // "deflate" is decoded by the zlib decoder.
        return make_zlib_decoder();
    }
    if (same_name(*content_encoding, "br")) {
        return make_brotli_decoder();
    }
    if (same_name(*content_encoding, "zstd")) {
        return make_zstd_decoder();
    }
    // A list is not split, so "gzip, br" matches no name and the body is taken as is.
    return make_identity_decoder();
}

}  // namespace halvane::decoding
