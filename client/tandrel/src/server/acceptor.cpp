/*
 * Moves connections from the listening socket to the workers on the acceptor thread. accept_ready
 * first chooses a worker with room and only then calls accept4, so while all are full, pending
 * connections wait in the kernel backlog and the loop parks until room_available resumes it. It
 * also parks on an empty queue by waiting for the socket to become readable, and on a lasting
 * error by a retry timer; stop ends each of these waits.
 */
#include "server/acceptor.hpp"

#include "logger.hpp"
#include "server/worker.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace halvane::server {

namespace {

// Errors of one connection that the acceptor can simply move past.
bool affects_one_connection(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
    }
}

}  // namespace

// release hands the descriptor to the asio acceptor, which closes it from then on.
Acceptor::Acceptor(asio::io_context& io, system::UniqueFd listen_socket, std::vector<std::shared_ptr<Worker>> workers,
                   const ServerSettings& settings)
    : acceptor_(io, asio::ip::tcp::v4(), listen_socket.release()),
      workers_(std::move(workers)),
      settings_(settings),
      retry_timer_(io)
{
}

void Acceptor::start() { accept_ready(); }

void Acceptor::stop()
{
    stopped_ = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    retry_timer_.cancel();
}

void Acceptor::room_available()
{
    // Resumes only when accept_ready parked for room, so repeated calls never start a second
    // accept loop beside a pending wait.
    if (waiting_for_room_) {
        waiting_for_room_ = false;
        accept_ready();
    }
}

void Acceptor::wait_readable()
{
    acceptor_.async_wait(asio::ip::tcp::acceptor::wait_read, [this](const boost::system::error_code& error) {
        if (!error) {
            accept_ready();
        }
    });
}

std::optional<std::size_t> Acceptor::next_with_room() const
{
    for (std::size_t tried = 0; tried < workers_.size(); ++tried) {
        // Round robin from next_worker_: with three workers, next_worker_ 1 and worker 1 full,
        // worker 2 is chosen and next_worker_ becomes 0.
        const auto index = (next_worker_ + tried) % workers_.size();
        if (workers_[index]->has_room()) {
            return index;
        }
    }
    return std::nullopt;
}

void Acceptor::accept_ready()
{
    while (!stopped_) {
        const auto chosen = next_with_room();
        if (!chosen) {
            waiting_for_room_ = true;
            return;
        }
        // Non-blocking, so an empty queue returns EAGAIN instead of stalling the thread;
        // close-on-exec keeps the descriptor out of child processes.
        system::UniqueFd connection(::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.get() < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                wait_readable();
                return;
            }
            if (affects_one_connection(error)) {
                continue;
            }
            // Out of descriptors or memory: try again a little later rather than spin.
            logging::error(kServerLogTarget, "error accepting connection: {}",
                           std::error_code(error, std::system_category()).message());
            retry_timer_.expires_after(settings_.accept_retry_pause);
            retry_timer_.async_wait([this](const boost::system::error_code& wait_error) {
                if (!wait_error) {
                    accept_ready();
                }
            });
            return;
        }
        next_worker_ = (*chosen + 1) % workers_.size();
        workers_[*chosen]->take(std::move(connection), std::chrono::steady_clock::now());
    }
}

}  // namespace halvane::server
