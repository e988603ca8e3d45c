/*
 * Inflates gzip or zlib bodies with one zlib stream, the format fixed at construction by the
 * window bits. write points the stream at each piece and inflates in fixed-size steps until the
 * input is spent and a step leaves output room, the stream ends, or the output passes the limit.
 * For gzip, bytes after an ended member restart the stream for the next member; for zlib they are
 * an error. finish reports a stream that was started but never ended.
 */
#include "decoding/decoders.hpp"

#include <zlib.h>

namespace halvane::decoding {

namespace {

class ZlibDecoder final : public BodyDecoder {
public:
    // windowBits 15 reads the zlib format, 15 + 16 the gzip format.
    explicit ZlibDecoder(bool gzip) : gzip_(gzip) { init_result_ = ::inflateInit2(&stream_, gzip ? 15 + 16 : 15); }
    // inflateEnd runs only for a stream that inflateInit2 set up.
    ~ZlibDecoder() override
    {
        if (init_result_ == Z_OK) {
            ::inflateEnd(&stream_);
        }
    }
    ZlibDecoder(const ZlibDecoder&) = delete;
    ZlibDecoder& operator=(const ZlibDecoder&) = delete;

    std::expected<Growth, std::string> write(std::string_view input, std::string& output,
                                             std::size_t limit) override
    {
        // A failed init is reported on every write, with zlib's text for its code.
        if (init_result_ != Z_OK) {
            return std::unexpected(std::string(::zError(init_result_)));
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            // inflateReset keeps the stream's window bits, so the next member is read as gzip too.
            if (ended_ && stream_.avail_in > 0) {
                if (!gzip_) {
                    return std::unexpected(std::string("trailing data after the end of the compressed stream"));
                }
                ::inflateReset(&stream_);  // another gzip member follows
                ended_ = false;
            }
            if (ended_) {
                return Growth::WithinLimit;
            }
            const auto before = output.size();
            output.resize(before + kDecodeStep);
            stream_.next_out = reinterpret_cast<Bytef*>(output.data() + before);
            stream_.avail_out = static_cast<uInt>(kDecodeStep);
            const int result = ::inflate(&stream_, Z_NO_FLUSH);
            output.resize(before + kDecodeStep - stream_.avail_out);
            started_ = true;
            // Z_BUF_ERROR means no progress was possible, as with an empty piece, and is not
            // fatal; the exit check below then ends the write.
            if (result == Z_STREAM_END) {
                ended_ = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                return std::unexpected(std::string(stream_.msg != nullptr ? stream_.msg : ::zError(result)));
            }
            if (output.size() > limit) {
                return Growth::OverLimit;
            }
            // A step that did not fill its output had nothing more to give for this input.
            if (stream_.avail_in == 0 && stream_.avail_out != 0) {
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
    bool gzip_;
    z_stream stream_{};
    int init_result_ = Z_OK;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<BodyDecoder> make_gzip_decoder() { return std::make_unique<ZlibDecoder>(true); }
std::unique_ptr<BodyDecoder> make_zlib_decoder() { return std::make_unique<ZlibDecoder>(false); }

}  // namespace halvane::decoding
