// The pump over real TLS against a gateway that places its bytes between two turns of the client's
// event loop: a stop or a write deadline that fires in the same turn as a receive completes still
// ends the pump, and a read never waits for the gateway to take what the client owes it.
#include "held_records_tls_server.hpp"
#include "packets.hpp"
#include "pump_on_stream.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;
using Bytes = HeldRecordsTlsServer::Bytes;

Bytes as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

class PumpAgainstHeldRecords : public PumpOnStream {
protected:
    void connect(const std::function<void(asio::ip::tcp::socket&)>& prepare_client = {})
    {
        connection = connect_held_records(io, tls, prepare_client);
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
    connect([](asio::ip::tcp::socket& socket) { socket.set_option(asio::socket_base::send_buffer_size(4096)); });
    start_pump(300ms);
    // The gateway reads nothing more: what the client sends stays in the socket, until it is full.
    // Another round takes up the room that appears as bytes move on to the gateway's side; the
    // filling ends when no room appears for a while (a fixed time, since it shows that nothing
    // more moves).
    server->stop_reading();
    const std::string filler(4096, 'f');
    pollfd writable{.fd = connection.client_socket.get(), .events = POLLOUT, .revents = 0};
    do {
        while (::send(connection.client_socket.get(), filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
        }
        ASSERT_EQ(errno, EAGAIN);
    } while (::poll(&writable, 1, 20) > 0);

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
