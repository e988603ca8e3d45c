/*
 * Streams a brotli-encoded body through one decoder state, checking the limit after each
 * fixed-size step of output. write feeds each piece until the decoder asks for more input, the
 * stream ends or the output passes the limit; once the stream has ended, any further bytes are an
 * error. finish then reports a stream that began but never reached its end.
 */
#include "decoding/decoders.hpp"

#include <brotli/decode.h>

namespace halvane::decoding {

namespace {

class BrotliDecoder final : public BodyDecoder {
public:
    // Built with the default allocator; a null state is not thrown on here but reported as out of
    // memory by every write.
    BrotliDecoder() : state_(::BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliDecoder() override
    {
        if (state_ != nullptr) {
            ::BrotliDecoderDestroyInstance(state_);
        }
    }
    BrotliDecoder(const BrotliDecoder&) = delete;
    BrotliDecoder& operator=(const BrotliDecoder&) = delete;

    std::expected<Growth, std::string> write(std::string_view input, std::string& output,
                                             std::size_t limit) override
    {
        if (state_ == nullptr) {
            return std::unexpected(std::string("out of memory"));
        }
        auto next_in = reinterpret_cast<const std::uint8_t*>(input.data());
        std::size_t available_in = input.size();
        // Only a piece with bytes marks the stream as begun, so a body that never carried any
        // passes finish.
        started_ = started_ || available_in > 0;
        for (;;) {
            if (ended_) {
                if (available_in > 0) {
                    return std::unexpected(std::string("trailing data after the end of the compressed stream"));
                }
                return Growth::WithinLimit;
            }
            const auto before = output.size();
            output.resize(before + kDecodeStep);
            auto next_out = reinterpret_cast<std::uint8_t*>(output.data() + before);
            std::size_t available_out = kDecodeStep;
            const auto result =
                ::BrotliDecoderDecompressStream(state_, &available_in, &next_in, &available_out, &next_out, nullptr);
            // Shrinks back to what was written: with 16 KiB offered and 4 KiB left unused, 12 KiB
            // stays.
            output.resize(before + kDecodeStep - available_out);
            if (result == BROTLI_DECODER_RESULT_ERROR) {
                return std::unexpected(
                    std::string(::BrotliDecoderErrorString(::BrotliDecoderGetErrorCode(state_))));
            }
            ended_ = result == BROTLI_DECODER_RESULT_SUCCESS;
            if (output.size() > limit) {
                return Growth::OverLimit;
            }
            // NEEDS_MORE_OUTPUT loops for another step; SUCCESS loops once more so trailing bytes
            // are rejected.
            if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
                return Growth::WithinLimit;
            }
        }
    }

    std::expected<void, std::string> finish() override
    {
        if (started_ && !ended_) {
            return std::unexpected(std::string("unexpected end of compressed stream"));
        }
        return {};
    }

private:
    BrotliDecoderState* state_;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<BodyDecoder> make_brotli_decoder() { return std::make_unique<BrotliDecoder>(); }

}  // namespace halvane::decoding
