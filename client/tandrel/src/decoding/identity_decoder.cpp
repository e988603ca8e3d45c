/*
 * Passes the body through unchanged, refusing any piece that would take the output past the limit.
 */
#include "decoding/decoders.hpp"

namespace halvane::decoding {

namespace {

class IdentityDecoder final : public BodyDecoder {
public:
    std::expected<Growth, std::string> write(std::string_view input, std::string& output,
                                             std::size_t limit) override
    {
        // Room left, clamped at zero: with limit 10 and output 7, a 4-byte piece is refused whole
        // and nothing of it is appended.
        if (input.size() > limit - std::min(limit, output.size())) {
            return Growth::OverLimit;
        }
        output.append(input);
        return Growth::WithinLimit;
    }

    std::expected<void, std::string> finish() override { return {}; }
};

}  // namespace

std::unique_ptr<BodyDecoder> make_identity_decoder() { return std::make_unique<IdentityDecoder>(); }

}  // namespace halvane::decoding
