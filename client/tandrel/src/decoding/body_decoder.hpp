#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::decoding {

enum class Growth {
    WithinLimit,
    // The decoded body passed the limit; decoding stopped there, so no more than the limit and one
    // step of output is ever held.
    OverLimit,
};

// Decodes a request body piece by piece as it arrives, appending to `output`.
class BodyDecoder {
public:
    virtual ~BodyDecoder() = default;

    // Decodes `input` onto `output`. An error text names what is wrong with the encoded bytes.
    virtual std::expected<Growth, std::string> write(std::string_view input, std::string& output,
                                                     std::size_t limit) = 0;

    // The body has ended: an error when the encoded stream stopped half-way.
    virtual std::expected<void, std::string> finish() = 0;
};

// The decoder for a Content-Encoding value: gzip, deflate (zlib format), br and zstd in any letter
// case. Anything else (identity, no header, an unknown name, text that is not visible ASCII) takes
// the body unchanged.
std::unique_ptr<BodyDecoder> make_body_decoder(std::optional<std::string_view> content_encoding);

// Decoding steps produce at most this much output before the limit is looked at again.
inline constexpr std::size_t kDecodeStep = 16 * 1024;

}  // namespace halvane::decoding
