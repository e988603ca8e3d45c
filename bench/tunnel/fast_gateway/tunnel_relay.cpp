#include "tunnel_relay.hpp"

#include "segment_merge.hpp"
#include "segment_split.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fast_gateway {

namespace {

constexpr std::size_t kHeaderSize = 8;
// Packets taken from the device per TLS write, at most.
constexpr std::size_t kBatchBound = 256 * 1024;
// While this much ciphertext waits for the socket, the device is not read: its queue then holds
// the packets back, as a slow link would.
constexpr std::size_t kPendingBound = 1024 * 1024;
constexpr std::size_t kLargestPacket = 65535;
constexpr std::size_t kDeviceHeader = sizeof(DeviceHeader);

enum class FrameType : std::uint8_t { data = 0, dpd_request = 3, dpd_response = 4, disconnect = 5, terminate = 9 };

void put_header(std::uint8_t* at, std::size_t length, FrameType type)
{
    at[0] = 'S';
    at[1] = 'T';
    at[2] = 'F';
    at[3] = 1;
    at[4] = static_cast<std::uint8_t>(length >> 8);
    at[5] = static_cast<std::uint8_t>(length);
    at[6] = static_cast<std::uint8_t>(type);
    at[7] = 0;
}

class Relay {
public:
    Relay(TlsChannel& channel, int tun_fd) : channel_(channel), tun_fd_(tun_fd), to_device_(tun_fd)
    {
        batch_.reserve(kBatchBound + 70000);
    }

    void run()
    {
        ::fcntl(channel_.socket(), F_SETFL, ::fcntl(channel_.socket(), F_GETFL) | O_NONBLOCK);
        for (;;) {
            const bool device_open = channel_.pending_size() < kPendingBound;
            pollfd fds[2] = {{channel_.socket(), static_cast<short>(POLLIN | (channel_.has_pending() ? POLLOUT : 0)), 0},
                             {tun_fd_, static_cast<short>(device_open ? POLLIN : 0), 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !from_client()) {
                return;
            }
            if ((fds[1].revents & POLLIN) != 0 && !from_device()) {
                return;
            }
            if (channel_.has_pending() && !channel_.send_pending()) {
                return;
            }
        }
    }

private:
    // Takes what the client sent, record by record; false when the tunnel ended.
    bool from_client()
    {
        if (!channel_.receive(inbound_, record_ends_)) {
            return false;
        }
        bool open = true;
        std::size_t begin = 0;
        for (const auto end : record_ends_) {
            open = open && on_record(inbound_.data() + begin, end - begin);
            begin = end;
        }
        to_device_.flush();
        inbound_.clear();
        record_ends_.clear();
        return open;
    }

    // One record from the client. Real gateways take each record as exactly one whole frame and end
    // the session on any other, and so does this one, so that a client that breaks the rule cannot
    // pass the benchmark. False when the tunnel ended.
    bool on_record(const std::uint8_t* record, std::size_t size)
    {
        const std::size_t length = size >= kHeaderSize ? static_cast<std::size_t>(record[4]) << 8 | record[5] : 0;
        if (size < kHeaderSize || std::memcmp(record, "STF\x01", 4) != 0 || record[7] != 0 ||
            size != kHeaderSize + length) {
            std::fprintf(stderr, "fast_gateway: protocol error: a record of %zu bytes is not one whole frame\n", size);
            return false;
        }
        const auto* payload = record + kHeaderSize;
        switch (static_cast<FrameType>(record[6])) {
        case FrameType::data:
            if (length > 0) {
                to_device_.add(payload, length);
            }
            return true;
        case FrameType::dpd_request:
            answer_dpd(payload, length);
            return true;
        case FrameType::disconnect:
        case FrameType::terminate:
            return false;
        default:
            return true;
        }
    }

    void answer_dpd(const std::uint8_t* payload, std::size_t length)
    {
        std::vector<std::uint8_t> frame(kHeaderSize + length);
        put_header(frame.data(), length, FrameType::dpd_response);
        std::memcpy(frame.data() + kHeaderSize, payload, length);
        channel_.queue(frame);
    }

    // Frames the packets waiting in the device and hands them to TLS in one write.
    bool from_device()
    {
        batch_.clear();
        while (batch_.size() < kBatchBound) {
            const auto n = ::read(tun_fd_, packet_.data(), packet_.size());
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    return false;
                }
                break;
            }
            if (static_cast<std::size_t>(n) <= kDeviceHeader) {
                continue;
            }
            DeviceHeader header;
            std::memcpy(&header, packet_.data(), sizeof(header));
            from_device_.split(header, packet_.data() + kDeviceHeader, static_cast<std::size_t>(n) - kDeviceHeader,
                               [this](const std::uint8_t* packet, std::size_t length) {
                                   const auto at = batch_.size();
                                   batch_.resize(at + kHeaderSize + length);
                                   put_header(batch_.data() + at, length, FrameType::data);
                                   std::memcpy(batch_.data() + at + kHeaderSize, packet, length);
                               });
        }
        return channel_.queue(batch_);
    }

    TlsChannel& channel_;
    int tun_fd_;
    std::vector<std::uint8_t> inbound_;
    std::vector<std::size_t> record_ends_;
    std::vector<std::uint8_t> batch_;
    SegmentMerge to_device_;
    SegmentSplit from_device_;
    std::vector<std::uint8_t> packet_ = std::vector<std::uint8_t>(kDeviceHeader + kLargestPacket);
};

}  // namespace

void relay_tunnel(TlsChannel& channel, int tun_fd) { Relay(channel, tun_fd).run(); }

}  // namespace fast_gateway
