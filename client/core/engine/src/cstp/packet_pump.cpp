#include "cstp/packet_pump.hpp"

#include "cstp/frame.hpp"
#include "cstp/packet_cut.hpp"
#include "io/cancellation.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

namespace halvane::engine {

namespace {

constexpr std::size_t kAdapterReadAreaSize = 1600;
// A cycle stops taking waiting packets from the adapter once its frames reach this size: large
// enough that system calls per byte stop mattering, small enough that the gateway's direction is
// not kept waiting long.
constexpr std::size_t kBatchBound = 65536;
constexpr std::size_t kGrowableBufferReserve = 102400;
// A stream read hands over every record that has arrived, up to the room it is given: this much
// lets one read carry a few dozen frames, which then go to the adapter together.
constexpr std::size_t kPreferredStreamRead = 65536;

constexpr std::string_view kShutdown = "shutdown";

}  // namespace

PacketPump::PacketPump(asio::any_io_executor executor, std::unique_ptr<Adapter> adapter,
                       std::unique_ptr<GatewayStream> stream, WriteDeadline::Clock::duration write_timeout,
                       SharedCancellationToken cancel_token, ByteCounter bytes_in, ByteCounter bytes_out,
                       EngineSink& sink)
    : executor_(executor),
      sink_(sink),
      bytes_out_(std::move(bytes_out)),
      bytes_in_(std::move(bytes_in)),
      stream_(std::move(stream)),
      adapter_(std::move(adapter)),
      token_(std::move(cancel_token)),
      adapter_buffer_(kGrowableBufferReserve),
      read_area_(kAdapterReadAreaSize),
      gateway_buffer_(kGrowableBufferReserve),
      frame_area_(std::make_unique_for_overwrite<std::uint8_t[]>(kMaxFrameSize)),
      deadline_(executor, write_timeout),
      cycle_wake_(executor),
      adapter_source_(executor),
      stream_source_(executor),
      random_(std::random_device{}())
{
    // The bound is checked before each read, so the read that crosses it may add its frames on top.
    batch_.reserve(kBatchBound + kMaxFrameSize);
    batch_frame_ends_.reserve(kBatchBound / kFrameHeaderSize);
    batch_frames_.reserve(kBatchBound / kFrameHeaderSize);
}

asio::awaitable<RelayResult> PacketPump::run()
{
    spawn(tasks_[0], watch_token());
    spawn(tasks_[1], keep_reading(adapter_source_, [this] {
              return adapter_->read_packet(asio::buffer(read_area_));
          }));
    spawn(tasks_[2], keep_reading(stream_source_, [this] {
              const auto space = gateway_buffer_.free_space(kPreferredStreamRead);
              return stream_->read_some(asio::buffer(space.data(), space.size()));
          }));
    spawn(tasks_[3], deadline_.watch());

    std::string_view reason;
    std::exception_ptr failure;
    try {
        // Only the writes and flushes of the cycle listen to the deadline's cancellation.
        reason = co_await asio::co_spawn(executor_, cycle(),
                                         asio::bind_cancellation_slot(deadline_.slot(), asio::use_awaitable));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await stop_tasks();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (reason == kShutdown) {
        co_return RelayResult{};
    }
    co_return std::unexpected(std::string(reason));
}

asio::awaitable<std::string_view> PacketPump::cycle()
{
    // A write cancelled by its deadline must not turn into an exception at the next co_await. The
    // deadline is the cycle's only cancellation, and only writes and flushes heed it: the wait for
    // the sources below is not bounded by it, and start_deadline() clears the mark of one that
    // expired too late to cancel anything before the next write.
    co_await asio::this_coro::throw_if_cancelled(false);
    for (;;) {
        while (!any_ready()) {
            co_await cycle_wake_.wait();
        }
        if (task_failure_) {
            std::rethrow_exception(task_failure_);
        }
        EndReason end;
        switch (pick_winner()) {
        case Source::token:
            end = kShutdown;
            break;
        case Source::adapter:
            end = co_await on_adapter_read();
            break;
        case Source::stream:
            end = co_await on_stream_read();
            break;
        }
        if (end) {
            co_return *end;
        }
    }
}

bool PacketPump::is_ready(Source source) const
{
    switch (source) {
    case Source::token:
        return token_cancelled_;
    case Source::adapter:
        return adapter_source_.result.has_value();
    case Source::stream:
        return stream_source_.result.has_value();
    }
    return false;
}

bool PacketPump::any_ready() const
{
    return task_failure_ || is_ready(Source::token) || is_ready(Source::adapter) || is_ready(Source::stream);
}

PacketPump::Source PacketPump::pick_winner()
{
    constexpr std::array kCyclicOrder{Source::token, Source::adapter, Source::stream};
    const auto first = std::uniform_int_distribution<std::size_t>(0, kCyclicOrder.size() - 1)(random_);
    for (std::size_t step = 0; step < kCyclicOrder.size(); ++step) {
        const auto source = kCyclicOrder[(first + step) % kCyclicOrder.size()];
        if (is_ready(source)) {
            return source;
        }
    }
    std::unreachable();  // the cycle picks only once a source is ready
}

asio::awaitable<PacketPump::EndReason> PacketPump::on_adapter_read()
{
    const auto result = *adapter_source_.result;
    if (!result) {
        sink_.print_line(ConsoleStream::err, "error reading tun: " + result.error().message());
        co_return "Error reading tun";
    }
    if (*result == 0) {
        sink_.print_line(ConsoleStream::out, "reading tun returned 0");
        co_return kShutdown;
    }
    batch_.clear();
    batch_frame_ends_.clear();
    batch_packet_bytes_ = 0;
    frame_packets(std::span(read_area_).first(*result));
    const bool adapter_open = gather_waiting_packets();
    if (!batch_.empty()) {
        // The batch is complete, so the frames' places in it no longer move.
        batch_frames_.clear();
        std::size_t begin = 0;
        for (const auto end : batch_frame_ends_) {
            batch_frames_.emplace_back(batch_.data() + begin, end - begin);
            begin = end;
        }
        if (auto end = co_await send_frames(batch_frames_)) {
            co_return end;
        }
        bytes_in_->fetch_add(batch_packet_bytes_, std::memory_order_relaxed);
    }
    if (adapter_open) {
        hand_back(adapter_source_);
    }
    co_return std::nullopt;
}

bool PacketPump::gather_waiting_packets()
{
    while (batch_.size() < kBatchBound) {
        auto taken = adapter_->try_read_packet(asio::buffer(read_area_));
        if (!taken && taken.error() == asio::error::would_block) {
            return true;
        }
        if (!taken || *taken == 0) {
            // The end or failure is the adapter source's result for the next cycle, after the packets
            // taken before it have gone out, just as if it had come from a read of its own.
            adapter_source_.result = std::move(taken);
            return false;
        }
        frame_packets(std::span(read_area_).first(*taken));
    }
    return true;
}

void PacketPump::frame_packets(std::span<const std::uint8_t> fresh)
{
    // Packets normally arrive whole, one per read: they are framed straight from the read area, and
    // only a tail that does not complete a packet is kept in the adapter buffer.
    const bool held_before = !adapter_buffer_.empty();
    if (held_before) {
        adapter_buffer_.append(fresh);
    }
    const auto pending = held_before ? adapter_buffer_.data() : fresh;
    std::size_t offset = 0;
    for (bool cutting = true; cutting;) {
        const auto cut = cut_packet(pending.subspan(offset));
        switch (cut.kind) {
        case PacketCut::Kind::need_more:
            cutting = false;
            break;
        case PacketCut::Kind::discard_all:
            offset = pending.size();
            cutting = false;
            break;
        case PacketCut::Kind::oversized_packet:
            offset += cut.length;
            break;
        case PacketCut::Kind::packet: {
            const auto packet = pending.subspan(offset, cut.length);
            assert(kFrameHeaderSize + packet.size() <= kMaxRecordFrameSize);
            const auto at = batch_.size();
            batch_.resize(at + kFrameHeaderSize + packet.size());
            encode_frame(frame_type::CSTP_DATA, packet, std::span(batch_).subspan(at));
            batch_frame_ends_.push_back(batch_.size());
            batch_packet_bytes_ += packet.size();
            offset += cut.length;
            break;
        }
        }
    }
    if (held_before) {
        adapter_buffer_.consume(offset);
    } else {
        adapter_buffer_.append(pending.subspan(offset));
    }
}

asio::awaitable<PacketPump::EndReason> PacketPump::on_stream_read()
{
    const auto result = *stream_source_.result;
    if (!result && result.error() != asio::error::eof) {
        sink_.print_line(ConsoleStream::err, "error reading tls: " + result.error().message());
        co_return "Error reading tls";
    }
    if (!result || *result == 0) {
        sink_.print_line(ConsoleStream::out, "reading tls returned 0");
        co_return kShutdown;
    }
    gateway_buffer_.commit(*result);
    // The payloads go to the adapter straight from the gateway buffer, which stays as it is until the
    // stream source is handed back; consecutive ones go together.
    incoming_packets_.clear();
    while (const auto frame = take_frame(gateway_buffer_)) {
        if (frame->type != frame_type::CSTP_DATA) {
            if (auto end = write_incoming_packets()) {
                co_return end;
            }
            if (auto end = co_await on_control_frame(*frame)) {
                co_return end;
            }
            continue;
        }
        if (!frame->payload.empty()) {
            incoming_packets_.emplace_back(frame->payload.data(), frame->payload.size());
        }
    }
    if (auto end = write_incoming_packets()) {
        co_return end;
    }
    hand_back(stream_source_);
    if (stream_->has_unsent_output()) {
        // The read owes the gateway an answer that the socket did not take at once: it leaves now,
        // bounded like every write, while the stream goes on reading.
        co_return co_await flush_stream();
    }
    co_return std::nullopt;
}

PacketPump::EndReason PacketPump::write_incoming_packets()
{
    const auto outcome = adapter_->write_packets(incoming_packets_);
    bytes_out_->fetch_add(outcome.delivered_bytes, std::memory_order_relaxed);
    incoming_packets_.clear();
    if (!outcome.result) {
        return "write to tun failed";
    }
    return std::nullopt;
}

asio::awaitable<PacketPump::EndReason> PacketPump::on_control_frame(const GatewayFrame& frame)
{
    switch (frame.type) {
    case frame_type::DPD_REQ:
        sink_.print_line(ConsoleStream::out, "sending DPD-RESP, payload_size=" + std::to_string(frame.payload.size()));
        co_return co_await send_frame(encode_frame(frame_type::DPD_RESP, frame.payload, frame_area()));
    case frame_type::CSTP_KEEPALIVE:
        co_return co_await send_frame(kKeepAliveFrame);
    case frame_type::CSTP_DISCONNECT:
    case frame_type::CSTP_TERMINATE:
        co_return kShutdown;
    default:
        co_return std::nullopt;
    }
}

asio::awaitable<PacketPump::EndReason> PacketPump::send_frame(std::span<const std::uint8_t> frame)
{
    const asio::const_buffer message(frame.data(), frame.size());
    auto end = co_await send_frames(std::span(&message, 1));
    co_return end;
}

asio::awaitable<PacketPump::EndReason> PacketPump::send_frames(std::span<const asio::const_buffer> frames)
{
    co_await start_deadline();
    const auto written = co_await stream_->write_messages(frames);
    if (auto end = bounded_end(written, "write to TLS timed out", "write to TLS failed")) {
        co_return end;
    }
    co_return co_await flush_stream();
}

asio::awaitable<PacketPump::EndReason> PacketPump::flush_stream()
{
    co_await start_deadline();
    const auto flushed = co_await stream_->flush();
    co_return bounded_end(flushed, "flush timed out", "flush failed");
}

asio::awaitable<void> PacketPump::start_deadline()
{
    if (late_expiry_) {
        // An earlier write or flush finished just as its deadline passed: the cancellation found
        // nothing left to cancel, but its mark must not end the operation to come.
        late_expiry_ = false;
        co_await asio::this_coro::reset_cancellation_state();
    }
    deadline_.start();
}

PacketPump::EndReason PacketPump::bounded_end(const IoResult<void>& done, std::string_view timed_out,
                                              std::string_view failed)
{
    const bool expired = deadline_.finish();
    if (done) {
        late_expiry_ = late_expiry_ || expired;
        return std::nullopt;
    }
    return expired ? timed_out : failed;
}

void PacketPump::hand_back(ReadSource& source)
{
    source.result.reset();
    source.taken.notify();
}

asio::awaitable<void> PacketPump::watch_token()
{
    co_await token_->wait();
    if (token_->is_cancelled()) {
        token_cancelled_ = true;
        cycle_wake_.notify();
    }
}

template <class Read>
asio::awaitable<void> PacketPump::keep_reading(ReadSource& source, Read read)
{
    co_await asio::this_coro::throw_if_cancelled(false);
    // The task's stop may come while it sits between two waits, where it reaches no operation, or
    // while the cycle runs on this task's own notify: the task looks before each new wait.
    for (;;) {
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return;
        }
        // A read that the stop ended is an end of its own, and the result goes nowhere.
        auto result = co_await read();
        const bool ended = !result || *result == 0;
        source.result = std::move(result);
        cycle_wake_.notify();
        if (ended) {
            co_return;
        }
        while (source.result) {
            if (auto go_on = co_await not_cancelled(); !go_on) {
                co_return;
            }
            co_await source.taken.wait();
        }
    }
}

void PacketPump::spawn(Task& task, asio::awaitable<void> body)
{
    task.running = true;
    asio::co_spawn(executor_, std::move(body),
                   asio::bind_cancellation_slot(task.stop.slot(), [this, &task](std::exception_ptr failure) {
                       // Noted from the executor's queue rather than on the task's own stack: the pump
                       // may end once its last task is noted, and must not end beneath a task.
                       asio::post(executor_, [this, &task, failure] {
                           task.running = false;
                           if (failure && !task_failure_) {
                               task_failure_ = failure;
                           }
                           cycle_wake_.notify();
                       });
                   }));
}

asio::awaitable<void> PacketPump::stop_tasks()
{
    for (auto& task : tasks_) {
        if (task.running) {
            task.stop.emit(asio::cancellation_type::terminal);
        }
    }
    // A task parked until the cycle takes its result hears of the stop only when it wakes.
    adapter_source_.taken.notify();
    stream_source_.taken.notify();
    deadline_.stop();
    const auto running = [this] {
        return std::any_of(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.running; });
    };
    while (running()) {
        co_await cycle_wake_.wait();
    }
}

}  // namespace halvane::engine
