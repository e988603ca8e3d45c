/*
 * Tests the body decoders chosen by Content-Encoding against the encoders in the test support
 * code. The local decode feeds the encoded body in fixed-size pieces, as from the network. It
 * stops at the first error or at OverLimit, and calls finish only after every piece was taken.
 * Round trips, pass-through, size limits, broken streams and concatenated members are all checked
 * through it.
 */
#include "decoding/body_decoder.hpp"
#include "support/compress.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace halvane::decoding {
namespace {

// The same 2 MiB as the default json_body_limit.
constexpr std::size_t kLimit = 2'097'152;

// Feeds `encoded` in pieces of `piece` bytes, as the body arrives from the network.
std::expected<std::string, std::string> decode(std::string_view encoding, std::string_view encoded,
                                               std::size_t piece = 1000, std::size_t limit = kLimit)
{
    auto decoder = make_body_decoder(encoding);
    std::string output;
    for (std::size_t at = 0; at < encoded.size(); at += piece) {
        const auto growth = decoder->write(encoded.substr(at, piece), output, limit);
        if (!growth) {
            return std::unexpected(growth.error());
        }
        if (*growth == Growth::OverLimit) {
            // The decoder may overshoot the limit by at most one kDecodeStep before it reports the
            // limit.
            EXPECT_LE(output.size(), limit + kDecodeStep) << "more than one step past the limit is held";
            return std::unexpected(std::string("over limit"));
        }
    }
    if (auto finished = decoder->finish(); !finished) {
        return std::unexpected(finished.error());
    }
    return output;
}

struct Encoding {
    std::string name;
    std::function<std::string(std::string_view)> encode;
};

// Names match case-insensitively; deflate is read as the zlib format.
const Encoding kEncodings[] = {
    {"gzip", testing::gzip},     {"GZip", testing::gzip},       {"deflate", testing::zlib_format},
    {"DEFLATE", testing::zlib_format}, {"br", testing::brotli}, {"BR", testing::brotli},
    {"zstd", testing::zstd},     {"ZStd", testing::zstd},
};

std::string sample_body()
{
    std::string body = R"({"gateway":"vpn.example:443","username":"u","password":"p","pad":")";
    // Twenty thousand numbers below 1000 make a body of tens of kilobytes, which spans many
    // pieces.
    for (int i = 0; i < 20000; ++i) {
        body += std::to_string(i * 7919 % 1000);
    }
    return body + "\"}";
}

TEST(BodyDecoder, EachEncodingRoundTripsInAnyPieceSize)
{
    const auto body = sample_body();
    for (const auto& [name, encode] : kEncodings) {
        const auto encoded = encode(body);
        // Pieces of 1 and 7 bytes split headers and blocks at odd places; the whole size goes in
        // as a single write.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, encoded.size()}) {
            const auto decoded = decode(name, encoded, piece);
            EXPECT_TRUE(decoded.has_value()) << name << " " << piece << ": " << decoded.error();
            if (!decoded.has_value()) {
                continue;
            }
            EXPECT_EQ(*decoded, body) << name;
        }
    }
}

TEST(BodyDecoder, OtherValuesTakeTheBodyUnchanged)
{
    const std::string body = "\x1f\x8b not really gzip";
    // Absence, identity, unknown names, lists of codings and names with control or non-ASCII bytes
    // all leave the body as it is.
    for (const std::optional<std::string_view> value :
         {std::optional<std::string_view>(), std::optional<std::string_view>("identity"),
          std::optional<std::string_view>("x-unknown"), std::optional<std::string_view>("gzip, br"),
          std::optional<std::string_view>("gzip\x01"), std::optional<std::string_view>("gz\xc3\xadp")}) {
        auto decoder = make_body_decoder(value);
        std::string output;
        EXPECT_EQ(decoder->write(body, output, kLimit), Growth::WithinLimit);
        EXPECT_EQ(output, body);
    }
}

TEST(BodyDecoder, ABombIsCutOffAtTheLimit)
{
    // 32 MiB of zeros compresses to little but decodes far past the 2 MiB limit, which must stop
    // it; it is fed in 64 KiB pieces.
    const std::string zeros(32 * 1024 * 1024, '\0');
    for (const auto& [name, encode] : kEncodings) {
        EXPECT_EQ(decode(name, encode(zeros), 65536), std::unexpected(std::string("over limit"))) << name;
    }
    // The limit is inclusive: kLimit bytes pass, and one byte more is over it.
    EXPECT_EQ(decode("identity", std::string(kLimit + 1, 'x')), std::unexpected(std::string("over limit")));
    EXPECT_TRUE(decode("identity", std::string(kLimit, 'x')).has_value());
}

TEST(BodyDecoder, BrokenStreamsAreErrors)
{
    const auto body = sample_body();
    for (const auto& [name, encode] : kEncodings) {
        const auto encoded = encode(body);
        // Half a stream is cut mid-way, and every decoder reports the same message for it.
        const auto truncated = decode(name, encoded.substr(0, encoded.size() / 2));
        EXPECT_FALSE(truncated.has_value()) << name;
        if (truncated.has_value()) {
            continue;
        }
        EXPECT_EQ(truncated.error(), "unexpected end of compressed stream") << name;

        std::string corrupt = encoded;
        // XOR with 0x55 spoils the first byte, which breaks the stream's header.
        corrupt[0] = static_cast<char>(corrupt[0] ^ 0x55);
        EXPECT_FALSE(decode(name, corrupt).has_value()) << name;
    }
    // Bytes after a complete zlib or brotli stream are an error, unlike gzip and zstd, where
    // another member or frame may follow.
    EXPECT_FALSE(decode("deflate", testing::zlib_format("{}") + "x").has_value());
    EXPECT_FALSE(decode("br", testing::brotli("{}") + "x").has_value());
}

TEST(BodyDecoder, ConcatenatedMembersAndFramesFollowEachOther)
{
    // Each part is encoded separately; the decoder continues into the next member or frame and
    // joins the outputs.
    EXPECT_EQ(decode("gzip", testing::gzip("[\"a\",") + testing::gzip("\"b\",null]")), "[\"a\",\"b\",null]");
    EXPECT_EQ(decode("zstd", testing::zstd("[\"a\",") + testing::zstd("\"b\",null]")), "[\"a\",\"b\",null]");
}

TEST(BodyDecoder, ZstdFramesAskingForHugeWindowsAreRefused)
{
    // A frame header declaring a 1 GiB window (no content size), which would be allocated up front.
    const std::string header = std::string("\x28\xb5\x2f\xfd", 4) + std::string("\x00", 1) + std::string("\xa0", 1);
    // The header alone is enough to be refused, and the message mentions memory.
    const auto decoded = decode("zstd", header);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_NE(decoded.error().find("memory"), std::string::npos) << decoded.error();
}

}  // namespace
}  // namespace halvane::decoding
