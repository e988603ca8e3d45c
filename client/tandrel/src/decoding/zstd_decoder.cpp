#include "decoding/decoders.hpp"

#include <zstd.h>

namespace halvane::decoding {

namespace {

// A frame may ask for a window of up to 2 GiB, which the decoder would allocate up front; bodies
// here are at most a few MiB, so frames that want more than 8 MiB are refused.
constexpr int kWindowLogMax = 23;

class ZstdDecoder final : public BodyDecoder {
public:
    ZstdDecoder() : context_(::ZSTD_createDCtx())
    {
        if (context_ != nullptr) {
            ::ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kWindowLogMax);
        }
    }
    ~ZstdDecoder() override { ::ZSTD_freeDCtx(context_); }
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    std::expected<Growth, std::string> write(std::string_view input, std::string& output,
                                             std::size_t limit) override
    {
        if (context_ == nullptr) {
            return std::unexpected(std::string("out of memory"));
        }
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        for (;;) {
            const auto before = output.size();
            output.resize(before + kDecodeStep);
            ZSTD_outBuffer out{output.data() + before, kDecodeStep, 0};
            const std::size_t result = ::ZSTD_decompressStream(context_, &out, &in);
            output.resize(before + out.pos);
            if (::ZSTD_isError(result) != 0) {
                return std::unexpected(std::string(::ZSTD_getErrorName(result)));
            }
            // 0 means a frame has ended and been flushed whole; further frames may follow.
            frame_open_ = result != 0;
            if (output.size() > limit) {
                return Growth::OverLimit;
            }
            if (in.pos == in.size && out.pos < out.size) {
                return Growth::WithinLimit;
            }
        }
    }

    std::expected<void, std::string> finish() override
    {
        if (frame_open_) {
            return std::unexpected(std::string("unexpected end of compressed stream"));
        }
        return {};
    }

private:
    ZSTD_DCtx* context_;
    bool frame_open_ = false;
};

}  // namespace

std::unique_ptr<BodyDecoder> make_zstd_decoder() { return std::make_unique<ZstdDecoder>(); }

}  // namespace halvane::decoding
