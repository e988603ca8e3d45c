// Feeds arbitrary gateway bytes, in reads of a size the input also chooses, to the frame reader and
// compares every frame it takes with a plain byte-by-byte reading of the same bytes.
#include "cstp/frame.hpp"
#include "cstp/frame_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

namespace {

using halvane::engine::ByteQueue;
using halvane::engine::GatewayFrame;

struct ExpectedFrame {
    std::uint8_t type;
    std::string payload;
};

// The reading as the gateway protocol describes it, on a plain string: drop one byte at a time until a
// header begins the buffer; wait for the whole frame; consume the header and, except for types 4, 7
// and 9, the payload.
class PlainReader {
public:
    void add(const std::uint8_t* bytes, std::size_t size) { buffered_.append(reinterpret_cast<const char*>(bytes), size); }

    bool next(ExpectedFrame& frame)
    {
        for (;;) {
            if (buffered_.size() < 8) {
                return false;
            }
            if (buffered_.compare(0, 4, "STF\x01") != 0 || buffered_[7] != '\0') {
                buffered_.erase(0, 1);
                continue;
            }
            const std::size_t length =
                static_cast<std::size_t>(static_cast<std::uint8_t>(buffered_[4])) << 8 | static_cast<std::uint8_t>(buffered_[5]);
            if (buffered_.size() < 8 + length) {
                return false;
            }
            frame.type = static_cast<std::uint8_t>(buffered_[6]);
            buffered_.erase(0, 8);
            frame.payload.clear();
            if (frame.type != 4 && frame.type != 7 && frame.type != 9) {
                frame.payload = buffered_.substr(0, length);
                buffered_.erase(0, length);
            }
            return true;
        }
    }

    [[nodiscard]] const std::string& buffered() const { return buffered_; }

private:
    std::string buffered_;
};

void check(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const std::size_t read_size = 1 + (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8) % 20000;
    ByteQueue buffer(16 + static_cast<std::size_t>(data[2]) * 64);
    data += 3;
    size -= 3;

    PlainReader plain;
    for (std::size_t at = 0; at < size;) {
        const auto space = buffer.free_space(16384);
        const auto count = std::min({read_size, size - at, space.size()});
        std::memcpy(space.data(), data + at, count);
        buffer.commit(count);
        plain.add(data + at, count);
        at += count;

        ExpectedFrame expected;
        while (const auto frame = halvane::engine::take_frame(buffer)) {
            check(plain.next(expected));
            check(frame->type == expected.type);
            check(std::string(frame->payload.begin(), frame->payload.end()) == expected.payload);
        }
        check(!plain.next(expected));
        check(std::string(buffer.data().begin(), buffer.data().end()) == plain.buffered());
    }
    return 0;
}
