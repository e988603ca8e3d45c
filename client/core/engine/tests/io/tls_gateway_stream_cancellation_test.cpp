// The product's TLS stream cancelled in the very turn in which one of its receives has completed:
// the completion waits in the queue, so the cancellation reaches no operation and is only noted in
// the awaiting coroutine's state. The stream must look there and end, not start a new wait.
#include "held_records_tls_server.hpp"
#include "io/tls_gateway_stream.hpp"
#include "loopback_tls.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;
using Bytes = HeldRecordsTlsServer::Bytes;

const auto kAborted = std::unexpected(boost::system::error_code(asio::error::operation_aborted));

class CancelledWithAReceiveQueued : public testing::Test {
protected:
    void connect()
    {
        // Only the test's own records are in flight: no tickets unless it asks for one.
        SSL_CTX_set_num_tickets(tls.server_context().native_handle(), 0);
        connection = connect_held_records(io, tls);
    }

    // Starts `operation` bound to a signal and, in the same turn of the event loop, cancels it: the
    // gateway's bytes are already in the socket, so the operation's receive takes them as it starts
    // and only queues its completion, which the cancellation then cannot reach. After that the
    // gateway stays silent. Gives the operation's outcome, or nothing when it did not end.
    template <class T>
    std::optional<T> cancel_between_receive_and_resume(std::function<asio::awaitable<T>()> operation)
    {
        // The event loop sees that bytes have arrived, so that the next receive tries the socket at once.
        io.restart();
        io.poll();
        io.restart();
        asio::cancellation_signal stop;
        std::optional<T> outcome;
        bool waiting = false;
        asio::post(io, [&] {
            asio::co_spawn(io, [&]() -> asio::awaitable<void> {
                // The pump's loops run so, and so must the stream under them.
                co_await asio::this_coro::throw_if_cancelled(false);
                waiting = true;
                outcome = co_await operation();
            }, asio::bind_cancellation_slot(stop.slot(), asio::detached));
            EXPECT_TRUE(waiting && !outcome) << "the operation did not start waiting at once";
            stop.emit(asio::cancellation_type::terminal);
        });
        io.run_for(5s);
        return outcome;
    }

    asio::io_context io;
    LoopbackTls tls;
    HeldRecordsConnection connection;
    std::unique_ptr<TlsGatewayStream>& client = connection.client;
    std::unique_ptr<HeldRecordsTlsServer>& server = connection.server;
};

TEST_F(CancelledWithAReceiveQueued, AReadHoldingPartOfARecordEnds)
{
    connect();
    const auto record = server->seal(Bytes{'a', 'b', 'c'});
    connection.deliver(std::span(record).first(6));

    Bytes into(64);
    const auto read = cancel_between_receive_and_resume<IoResult<std::size_t>>([&] {
        return client->read_some(asio::buffer(into));
    });
    ASSERT_TRUE(read) << "the read went on waiting";
    EXPECT_EQ(*read, kAborted);
}

TEST_F(CancelledWithAReceiveQueued, AWriteWaitingForTheRestOfATicketEnds)
{
    HeldRecordsTlsServer::split_tickets(tls.server_context());
    connect();
    // The client takes all but the last two pieces of the ticket with some data; from then on its
    // session can write only once the ticket is whole.
    Bytes first = server->seal(Bytes{'A'});
    auto ticket = server->issue_ticket();
    ASSERT_GE(ticket.size(), 3u);
    for (std::size_t piece = 0; piece + 2 < ticket.size(); ++piece) {
        first.insert(first.end(), ticket[piece].begin(), ticket[piece].end());
    }
    connection.deliver(first);
    std::optional<IoResult<std::size_t>> data;
    Bytes into(64);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { data = co_await client->read_some(asio::buffer(into)); },
                   asio::detached);
    io.restart();
    io.run_for(5s);
    ASSERT_TRUE(data && *data);
    ASSERT_EQ(**data, 1u);

    // The next piece, which still leaves the ticket incomplete, is what the write's receive takes.
    connection.deliver(ticket[ticket.size() - 2]);
    const Bytes hello{'h', 'e', 'l', 'l', 'o'};
    const auto written = cancel_between_receive_and_resume<IoResult<void>>([&] {
        return client->write_message(asio::buffer(hello));
    });
    ASSERT_TRUE(written) << "the write went on waiting";
    EXPECT_EQ(*written, kAborted);
}

}  // namespace
}  // namespace halvane::engine::test
