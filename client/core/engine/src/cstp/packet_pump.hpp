#pragma once

#include "cstp/byte_queue.hpp"
#include "cstp/frame.hpp"
#include "cstp/frame_reader.hpp"
#include "cstp/relay_tunnel.hpp"
#include "cstp/wakeup.hpp"
#include "cstp/write_deadline.hpp"

#include <boost/asio/cancellation_signal.hpp>

#include <array>
#include <exception>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace halvane::engine {

// The state and steps of relay_tunnel.
//
// The pump waits on three sources at once: the token, a read from the adapter and a read from the
// stream. Each source runs as a task of its own that parks its finished result for the cycle and
// starts its next read only once the cycle has taken that result. A read that loses a cycle is
// therefore never cancelled, which could throw away bytes it had already taken from the adapter or
// the TLS layer; its result simply waits for a later cycle. Among the sources that are ready, each
// cycle starts looking at a random one, so none is preferred.
class PacketPump {
public:
    PacketPump(asio::any_io_executor executor, std::unique_ptr<Adapter> adapter, std::unique_ptr<GatewayStream> stream,
               WriteDeadline::Clock::duration write_timeout, SharedCancellationToken cancel_token, ByteCounter bytes_in,
               ByteCounter bytes_out, EngineSink& sink);
    PacketPump(const PacketPump&) = delete;
    PacketPump& operator=(const PacketPump&) = delete;

    // Pumps until the end and gives the result. Every task of the pump has finished when it returns.
    asio::awaitable<RelayResult> run();

private:
    // The end reason: "shutdown" or an error text.
    using EndReason = std::optional<std::string_view>;

    enum class Source { token, adapter, stream };

    // One read source: the result of its last read, waiting for the cycle, and the hand-back that
    // lets it read again.
    struct ReadSource {
        explicit ReadSource(const asio::any_io_executor& executor) : taken(executor) {}
        std::optional<IoResult<std::size_t>> result;
        Wakeup taken;
    };

    // A background task and the signal that stops it.
    struct Task {
        asio::cancellation_signal stop;
        bool running = false;
    };

    asio::awaitable<std::string_view> cycle();
    [[nodiscard]] bool is_ready(Source source) const;
    [[nodiscard]] bool any_ready() const;
    Source pick_winner();

    asio::awaitable<EndReason> on_adapter_read();
    // Takes the packets that are already waiting behind the one just read, while the batch is below
    // its bound. Gives false when a read ended or failed: that result waits for the next cycle.
    bool gather_waiting_packets();
    // Cuts the packets that `fresh` completes and frames them into the batch.
    void frame_packets(std::span<const std::uint8_t> fresh);
    asio::awaitable<EndReason> on_stream_read();
    // Writes the packets of the data frames taken so far into the adapter and counts those it took.
    EndReason write_incoming_packets();
    asio::awaitable<EndReason> on_control_frame(const GatewayFrame& frame);
    // Writes `frames`, each as a message of its own, and flushes them; the write and the flush each
    // under their own deadline.
    asio::awaitable<EndReason> send_frames(std::span<const asio::const_buffer> frames);
    asio::awaitable<EndReason> send_frame(std::span<const std::uint8_t> frame);
    // Flushes the stream under its own deadline.
    asio::awaitable<EndReason> flush_stream();
    // Starts the deadline of the write or flush about to begin.
    asio::awaitable<void> start_deadline();
    // Ends a write or flush under the deadline: nothing when it succeeded, else the text for a time-out
    // or for a failure.
    EndReason bounded_end(const IoResult<void>& done, std::string_view timed_out, std::string_view failed);
    std::span<std::uint8_t> frame_area() { return {frame_area_.get(), kMaxFrameSize}; }
    void hand_back(ReadSource& source);

    asio::awaitable<void> watch_token();
    template <class Read>
    asio::awaitable<void> keep_reading(ReadSource& source, Read read);
    void spawn(Task& task, asio::awaitable<void> body);
    asio::awaitable<void> stop_tasks();

    asio::any_io_executor executor_;
    EngineSink& sink_;

    // Declared in the reverse of the order in which the pump releases them when it ends.
    ByteCounter bytes_out_;
    ByteCounter bytes_in_;
    std::unique_ptr<GatewayStream> stream_;
    std::unique_ptr<Adapter> adapter_;
    SharedCancellationToken token_;
    ByteQueue adapter_buffer_;
    std::vector<std::uint8_t> read_area_;
    ByteQueue gateway_buffer_;

    // The answers to the gateway's requests are built here, one at a time.
    std::unique_ptr<std::uint8_t[]> frame_area_;
    // The data frames of the packets taken in one cycle, sent with one write, where each of them
    // ends, and the sum of those packets' lengths, counted once the write and its flush have
    // succeeded.
    std::vector<std::uint8_t> batch_;
    std::vector<std::size_t> batch_frame_ends_;
    std::vector<asio::const_buffer> batch_frames_;
    std::uint64_t batch_packet_bytes_ = 0;
    // The payloads of the data frames taken from the gateway buffer and not yet written.
    std::vector<asio::const_buffer> incoming_packets_;

    WriteDeadline deadline_;
    bool late_expiry_ = false;
    Wakeup cycle_wake_;
    bool token_cancelled_ = false;
    ReadSource adapter_source_;
    ReadSource stream_source_;
    std::exception_ptr task_failure_;
    std::array<Task, 4> tasks_;
    std::minstd_rand random_;
};

}  // namespace halvane::engine
