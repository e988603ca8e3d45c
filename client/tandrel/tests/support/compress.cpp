/*
 * Compresses test data into gzip, zlib, brotli and zstd forms, each into a buffer sized by the
 * library's worst-case bound and then trimmed to the bytes written. A library failure becomes
 * std::runtime_error. gzip and zlib share one deflate routine and differ only in the window-bits
 * value passed to zlib.
 */
#include "compress.hpp"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace halvane::testing {

namespace {

// Single-shot deflate: Z_FINISH with a buffer from deflateBound should finish in one call, so any
// result other than Z_STREAM_END is treated as an error.
std::string deflate_with_window_bits(std::string_view data, int window_bits)
{
    z_stream stream{};
    if (::deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // 64 bytes of margin beyond deflateBound.
    std::string out(::deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = ::deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    ::deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

}  // namespace

// Adding 16 to the 15-bit window asks zlib for a gzip header and trailer; 15 alone gives the zlib
// wrapper.
std::string gzip(std::string_view data) { return deflate_with_window_bits(data, 15 + 16); }

std::string zlib_format(std::string_view data) { return deflate_with_window_bits(data, 15); }

std::string brotli(std::string_view data)
{
    std::size_t size = ::BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    // Quality 5 on brotli's 0 to 11 scale; size goes in as the buffer's capacity and comes back as
    // the encoded length.
    if (!::BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                 reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                 reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli");
    }
    out.resize(size);
    return out;
}

std::string zstd(std::string_view data)
{
    std::string out(::ZSTD_compressBound(data.size()), '\0');
    // Level 3 is zstd's default level.
    const auto size = ::ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (::ZSTD_isError(size) != 0) {
        throw std::runtime_error("zstd");
    }
    out.resize(size);
    return out;
}

}  // namespace halvane::testing
