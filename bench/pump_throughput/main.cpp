// The packet pump's throughput over TLS on loopback, both ways, next to plain loops on the same kind
// of connection: one that writes and flushes frames of the same size one by one, and one that writes
// them in batches of about 64 KiB, one write and one flush each, as the pump does with the packets
// waiting in its adapter. The pump is measured against the batched loop, which does the same work.
//
//   adapter -> gateway: the pump frames 1,400-byte IPv4 packets from an adapter that always has some
//                       waiting; the loops write the same frames themselves. The gateway only drains.
//   gateway -> adapter: the gateway's batched loop writes the frames; the pump reads them into an
//                       adapter, or (for the reference figure) a plain reader only drains them.
//
// Usage: pump_throughput [seconds per measurement, default 3] [rounds, default 3]; each figure is the
// median of its rounds.
#include "synthetic_adapter.hpp"

#include "cstp/frame.hpp"
#include "cstp/relay_tunnel.hpp"
#include "io/tls_gateway_stream.hpp"
#include "loopback_tls.hpp"
#include "recording_sink.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace halvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using engine::test::TlsStream;

constexpr std::size_t kPacketSize = 1400;
// The frames of one batched write: as many as the pump gathers before its 64 KiB bound.
constexpr std::size_t kFramesPerBatch = 47;
constexpr std::chrono::seconds kWriteTimeout{3};

// Processor time of the calling thread: the pump's side of each measurement runs on the main thread,
// so this shows its cost per packet even when other work on the machine skews the rates.
std::chrono::nanoseconds thread_cpu_time()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto to_duration = [](const timeval& value) {
        return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
    };
    return to_duration(usage.ru_utime) + to_duration(usage.ru_stime);
}

struct Rate {
    std::uint64_t packets = 0;
    Clock::duration elapsed{};
    // Processor time of the client's side (writer, pump or drain), when measured there.
    std::chrono::nanoseconds client_cpu{};

    [[nodiscard]] double packets_per_second() const
    {
        return static_cast<double>(packets) / std::chrono::duration<double>(elapsed).count();
    }
    [[nodiscard]] double gbits_per_second() const { return packets_per_second() * kPacketSize * 8 / 1e9; }
    [[nodiscard]] double client_cpu_us_per_packet() const
    {
        return std::chrono::duration<double, std::micro>(client_cpu).count() / static_cast<double>(packets);
    }
};

// `count` data frames back to back.
std::vector<std::uint8_t> data_frames(std::size_t count)
{
    const auto packet = ipv4_packet(kPacketSize);
    constexpr auto frame_size = engine::kFrameHeaderSize + kPacketSize;
    std::vector<std::uint8_t> frames(frame_size * count);
    for (std::size_t at = 0; at < frames.size(); at += frame_size) {
        engine::encode_frame(engine::frame_type::CSTP_DATA, packet, std::span(frames).subspan(at, frame_size));
    }
    return frames;
}

// The two ends as the loops below use them: the gateway's on asio's TLS stream, the client's on
// the product's stream. A read gives the bytes read, or none once the other end has gone.
struct GatewayEnd {
    TlsStream stream;

    asio::awaitable<std::optional<std::size_t>> read(asio::mutable_buffer into)
    {
        const auto [error, n] = co_await stream.async_read_some(into, asio::as_tuple(asio::use_awaitable));
        co_return error ? std::nullopt : std::optional(n);
    }
    asio::awaitable<bool> write(asio::const_buffer bytes)
    {
        const auto [error, n] = co_await asio::async_write(stream, bytes, asio::as_tuple(asio::use_awaitable));
        co_return !error;
    }
};

struct ClientEnd {
    std::unique_ptr<engine::GatewayStream> stream;

    asio::awaitable<std::optional<std::size_t>> read(asio::mutable_buffer into)
    {
        const auto n = co_await stream->read_some(into);
        co_return n ? std::optional(*n) : std::nullopt;
    }
    // Each frame of `frames` as a message of its own, as the pump hands a batch over.
    asio::awaitable<bool> write(asio::const_buffer frames)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(frames.data());
        std::vector<asio::const_buffer> messages;
        for (std::size_t at = 0; at < frames.size();) {
            const auto size = engine::kFrameHeaderSize + engine::frame_payload_length(bytes + at);
            messages.emplace_back(bytes + at, size);
            at += size;
        }
        const auto written = co_await stream->write_messages(messages);
        if (!written) {
            co_return false;
        }
        const auto flushed = co_await stream->flush();
        co_return flushed.has_value();
    }
};

// Reads until the other end goes away; gives the number of bytes read.
template <class End>
asio::awaitable<std::uint64_t> drain(End end)
{
    std::vector<std::uint8_t> area(65536);
    std::uint64_t total = 0;
    for (;;) {
        const auto n = co_await end.read(asio::buffer(area));
        if (!n) {
            co_return total;
        }
        total += *n;
    }
}

constexpr std::array<std::uint8_t, 8> kDisconnectFrame{0x53, 0x54, 0x46, 0x01, 0x00, 0x00, 0x05, 0x00};

// Writes data frames, `frames_per_write` at a time, for `duration`, then, if asked, a disconnect
// frame. The end closes when the loop is over.
template <class End>
asio::awaitable<Rate> write_loop(End end, std::size_t frames_per_write, Clock::duration duration, bool disconnect_after)
{
    const auto frames = data_frames(frames_per_write);
    Rate rate;
    const auto start = Clock::now();
    const auto until = start + duration;
    while (Clock::now() < until) {
        const bool written = co_await end.write(asio::buffer(frames));
        if (!written) {
            break;
        }
        rate.packets += frames_per_write;
    }
    rate.elapsed = Clock::now() - start;
    if (disconnect_after) {
        co_await end.write(asio::buffer(kDisconnectFrame));
    }
    co_return rate;
}

class PumpThroughput {
public:
    explicit PumpThroughput(Clock::duration duration)
        : duration_(duration), gateway_work_(gateway_io_.get_executor()), gateway_thread_([this] { gateway_io_.run(); })
    {
    }
    ~PumpThroughput()
    {
        gateway_work_.reset();
        gateway_thread_.join();
    }

    Rate loop_to_gateway(std::size_t frames_per_write)
    {
        auto [client, server] = tls_.connect(client_io_, gateway_io_);
        auto drained = asio::co_spawn(gateway_io_, drain(GatewayEnd{std::move(server)}), asio::use_future);
        // The gateway's reader ends with the connection, which closes when the loop is over.
        auto done = asio::co_spawn(
            client_io_, write_loop(ClientEnd{std::move(client)}, frames_per_write, duration_, false), asio::use_future);
        const auto cpu = run_client();
        auto rate = done.get();
        rate.client_cpu = cpu;
        drained.get();
        return rate;
    }

    Rate pump_to_gateway()
    {
        auto [client, server] = tls_.connect(client_io_, gateway_io_);
        auto drained = asio::co_spawn(gateway_io_, drain(GatewayEnd{std::move(server)}), asio::use_future);
        auto token = engine::CancellationToken::make();
        auto bytes_in = engine::make_byte_counter();
        std::uint64_t unused = 0;
        asio::steady_timer stop(client_io_, duration_);
        stop.async_wait([token](boost::system::error_code) { token->cancel(); });
        const auto start = Clock::now();
        auto done = asio::co_spawn(
            client_io_,
            engine::relay_tunnel(std::make_unique<SyntheticAdapter>(client_io_.get_executor(), kPacketSize, true, unused),
                                 std::move(client), kWriteTimeout, token, bytes_in,
                                 engine::make_byte_counter(), sink_),
            asio::use_future);
        const auto cpu = run_client();
        const auto elapsed = Clock::now() - start;
        check(done.get(), "pump to gateway");
        drained.get();
        return {bytes_in->load() / kPacketSize, elapsed, cpu};
    }

    Rate loop_from_gateway()
    {
        auto [client, server] = tls_.connect(client_io_, gateway_io_);
        auto written = asio::co_spawn(
            gateway_io_, write_loop(GatewayEnd{std::move(server)}, kFramesPerBatch, duration_, false),
            asio::use_future);
        auto drained = asio::co_spawn(client_io_, drain(ClientEnd{std::move(client)}), asio::use_future);
        const auto cpu = run_client();
        drained.get();
        auto rate = written.get();
        rate.client_cpu = cpu;
        return rate;
    }

    Rate pump_from_gateway()
    {
        auto [client, server] = tls_.connect(client_io_, gateway_io_);
        auto written = asio::co_spawn(
            gateway_io_, write_loop(GatewayEnd{std::move(server)}, kFramesPerBatch, duration_, true), asio::use_future);
        std::uint64_t packets = 0;
        const auto start = Clock::now();
        auto done = asio::co_spawn(
            client_io_,
            engine::relay_tunnel(std::make_unique<SyntheticAdapter>(client_io_.get_executor(), kPacketSize, false, packets),
                                 std::move(client), kWriteTimeout,
                                 engine::CancellationToken::make(), engine::make_byte_counter(),
                                 engine::make_byte_counter(), sink_),
            asio::use_future);
        const auto cpu = run_client();
        const auto elapsed = Clock::now() - start;
        check(done.get(), "pump from gateway");
        written.get();
        return {packets, elapsed, cpu};
    }

private:
    // Runs the client's side to its end; gives the processor time it took.
    std::chrono::nanoseconds run_client()
    {
        const auto start = thread_cpu_time();
        client_io_.restart();
        client_io_.run();
        return thread_cpu_time() - start;
    }

    static void check(const engine::RelayResult& result, const char* what)
    {
        if (!result) {
            std::fprintf(stderr, "%s: the pump ended with \"%s\"\n", what, result.error().c_str());
            std::exit(1);
        }
    }

    Clock::duration duration_;
    // The pump's console lines are no part of the figures.
    engine::test::RecordingSink sink_;
    engine::test::LoopbackTls tls_;
    asio::io_context client_io_;
    asio::io_context gateway_io_;
    asio::executor_work_guard<asio::io_context::executor_type> gateway_work_;
    std::thread gateway_thread_;
};

Rate median(std::vector<Rate> rates)
{
    std::sort(rates.begin(), rates.end(),
              [](const Rate& a, const Rate& b) { return a.packets_per_second() < b.packets_per_second(); });
    return rates[rates.size() / 2];
}

void report(const char* direction, const char* reference, const Rate& loop, const Rate& pump)
{
    const double ratio = pump.packets_per_second() / loop.packets_per_second();
    std::printf("%-19s %-22s %8.0f pkt/s %5.2f Gbit/s %5.2f us   %8.0f pkt/s %5.2f Gbit/s %5.2f us   %5.2f %s\n",
                direction, reference, loop.packets_per_second(), loop.gbits_per_second(),
                loop.client_cpu_us_per_packet(), pump.packets_per_second(), pump.gbits_per_second(),
                pump.client_cpu_us_per_packet(), ratio, ratio >= 0.8 ? "ok" : "BELOW 0.80");
}

}  // namespace
}  // namespace halvane::bench

int main(int argc, char** argv)
{
    using namespace halvane::bench;
    const auto seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const auto rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    PumpThroughput bench(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));

    std::vector<Rate> single_out, loop_out, pump_out, loop_in, pump_in;
    for (int round = 0; round < rounds; ++round) {
        single_out.push_back(bench.loop_to_gateway(1));
        loop_out.push_back(bench.loop_to_gateway(kFramesPerBatch));
        pump_out.push_back(bench.pump_to_gateway());
        loop_in.push_back(bench.loop_from_gateway());
        pump_in.push_back(bench.pump_from_gateway());
    }
    std::printf("1,400-byte IPv4 packets in 1,408-byte frames over TLS on loopback; median of %d rounds of %.1f s\n",
                rounds, seconds);
    std::printf("client side's processor time per packet in us: the writing loop, or the plain reader that drains;\n"
                "the gateway writes %zu frames per write\n", kFramesPerBatch);
    std::printf("%-19s %-22s %-36s %-36s %s\n", "direction", "reference", "reference figures", "relay_tunnel",
                "pump/reference (target 0.80)");
    report("adapter -> gateway", "frame-by-frame loop", median(single_out), median(pump_out));
    report("adapter -> gateway", "batched write loop", median(loop_out), median(pump_out));
    report("gateway -> adapter", "plain reader", median(loop_in), median(pump_in));
}
