#pragma once

#include "decoding/body_decoder.hpp"

#include <memory>

namespace halvane::decoding {

std::unique_ptr<BodyDecoder> make_identity_decoder();
// RFC 1952; concatenated members are decoded one after the other.
std::unique_ptr<BodyDecoder> make_gzip_decoder();
// RFC 1950, one stream.
std::unique_ptr<BodyDecoder> make_zlib_decoder();
std::unique_ptr<BodyDecoder> make_brotli_decoder();
std::unique_ptr<BodyDecoder> make_zstd_decoder();

}  // namespace halvane::decoding
