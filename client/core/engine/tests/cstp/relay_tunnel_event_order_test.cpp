// The pump over real TLS against a gateway that places its bytes between two turns of the client's
// event loop: a stop or a write deadline that fires in the same turn as a receive completes still
// ends the pump, and a read never waits for the gateway to take what the client owes it.
#include "held_records_tls_server.hpp"
#include "held_send_side.hpp"
#include "packets.hpp"
#include "pump_on_stream.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;
using Bytes = HeldRecordsTlsServer::Bytes;

Bytes as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

class PumpAgainstHeldRecords : public PumpOnStream {
protected:
    void connect() { connection = connect_held_records(io, tls); }

    // Small socket buffers on both sides, fixed before the connection is made: the gateway's window
    // then never offers more than its buffer holds, and filling the client's side takes little.
    void connect_with_small_buffers()
    {
        connection = connect_held_records(
            io, tls, [](asio::ip::tcp::socket& socket) { socket.set_option(asio::socket_base::send_buffer_size(4096)); },
            [](asio::ip::tcp::acceptor& listener) {
                listener.set_option(asio::socket_base::receive_buffer_size(4096));
            });
    }

    // The pump on the client's stream, through a stand-in whose writes run `before_write` and then
    // take `write_turns` turns of the runtime; runs until the pump waits.
    void start_pump(std::chrono::steady_clock::duration write_timeout, std::size_t write_turns = 0,
                    std::function<void()> before_write = {})
    {
        PumpOnStream::start_pump(
            std::make_unique<ForwardingStream>(*connection.client, released, write_turns, std::move(before_write)),
            write_timeout);
        settle();
    }

    void settle()
    {
        io.restart();
        while (io.poll() > 0) {
        }
    }

    // Runs until the pump has ended, or for a bound that a pump which ends at all stays far below.
    void run_to_the_end()
    {
        io.restart();
        io.run_for(5s);
    }

    LoopbackTls tls;
    HeldRecordsConnection connection;
    std::unique_ptr<HeldRecordsTlsServer>& server = connection.server;
};

TEST_F(PumpAgainstHeldRecords, AStopWhileAReceiveHoldsPartOfARecordEndsThePumpAtOnce)
{
    connect();
    // Sealed in the order they are sent: each record's protection counts the records before it.
    const auto keep_alive = server->seal(as_bytes(frame(7, "")));
    const auto next_record = server->seal(as_bytes(frame(0, ipv4_packet(40))));
    bool stopped = false;
    // The gateway's keep-alive is answered while the token is cancelled and the head of the next
    // record arrives. When the answer has gone, the pump hands the stream back: its next receive
    // takes that head at once and queues its completion, and the pump, finding the token cancelled,
    // stops the reading task in that same turn. The gateway then says nothing more.
    start_pump(3s, 4, [&] {
        if (!stopped) {
            stopped = true;
            token->cancel();
            connection.deliver(std::span(next_record).first(6));
        }
    });
    connection.deliver(keep_alive);
    run_to_the_end();

    ASSERT_TRUE(stopped);
    ASSERT_TRUE(result) << "the pump did not end";
    EXPECT_TRUE(result->has_value()) << result->error();
}

TEST_F(PumpAgainstHeldRecords, AWriteWhoseDeadlinePassesAsAPieceOfATicketArrivesTimesOut)
{
    HeldRecordsTlsServer::split_tickets(tls.server_context());
    connect();
    // All but the last two pieces of a ticket: from then on the client's session can write only once
    // the ticket is whole.
    auto first = server->seal(as_bytes(frame(1, "x")));
    auto ticket = server->issue_ticket();
    ASSERT_GE(ticket.size(), 3u);
    for (std::size_t piece = 0; piece + 2 < ticket.size(); ++piece) {
        first.insert(first.end(), ticket[piece].begin(), ticket[piece].end());
    }
    bool writing = false;
    // A deadline as short as can be: it has passed by the next time the event loop looks.
    start_pump(0s, 0, [&] { writing = true; });
    connection.deliver(first);
    settle();

    // A packet to send: the write waits for the reader's receive to bring the rest of the ticket.
    adapter.feed(ipv4_packet(40));
    io.restart();
    while (!writing && !result) {
        io.poll_one();
    }
    ASSERT_FALSE(result) << "the pump ended before its write";
    // The next piece and the deadline's expiry reach the event loop together: the receive completes
    // and wakes the write, and the deadline fires before the write resumes.
    connection.deliver(ticket[ticket.size() - 2]);
    run_to_the_end();

    ASSERT_TRUE(result) << "the pump did not end";
    EXPECT_EQ(*result, std::unexpected(std::string("write to TLS timed out")));
}

TEST_F(PumpAgainstHeldRecords, AKeyUpdateFromAGatewayThatStoppedReadingHoldsNoReadBack)
{
    connect_with_small_buffers();
    start_pump(300ms);
    // The gateway reads nothing more. The client's socket is filled until the gateway's window is
    // closed, nothing is on its way to it and the socket's buffer is used up: from then on not one
    // byte of the answer can leave, nor wait in the socket.
    const auto held = fill_until_held(connection.client_socket.get());
    ASSERT_TRUE(held) << held.error();

    ASSERT_EQ(SSL_key_update(server->ssl(), SSL_KEY_UPDATE_REQUESTED), 1);
    const auto packet = ipv4_packet(60);
    server->send_now(server->seal(as_bytes(frame(0, packet))));
    run_to_the_end();

    // The packet behind the update reached the adapter; the answer the client owes could not leave
    // within the write time-out.
    EXPECT_EQ(adapter.packets(), std::vector<std::string>{packet});
    ASSERT_TRUE(result) << "the pump did not end";
    EXPECT_EQ(*result, std::unexpected(std::string("flush timed out")));
}

}  // namespace
}  // namespace halvane::engine::test
