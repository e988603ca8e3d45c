#include "systemd_running_service.hpp"

#include "os_error.hpp"

#include <fmt/format.h>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace halvane::service_host {

namespace {

std::string notify_message(const ServiceStatus& status)
{
    switch (status.state) {
    case ServiceState::StartPending:
        // The wait hint becomes more time for the start before systemd gives up on it.
        return fmt::format("EXTEND_TIMEOUT_USEC={}",
                           std::chrono::duration_cast<std::chrono::microseconds>(status.wait_hint).count());
    case ServiceState::Running: return "READY=1";
    case ServiceState::Stopped: break;
    }
    return "STOPPING=1";
}

void signal_event(int fd)
{
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::expected<void, Error> SystemdRunningService::register_control_handler(std::string_view /*service_name*/,
                                                                           ControlHandler handler)
{
    std::vector<std::uint32_t> early;
    {
        std::lock_guard lock(handler_mutex_);
        handler_ = handler;
        early.swap(early_controls_);
    }
    for (const auto control : early) {
        handler(control);
    }
    return {};
}

void SystemdRunningService::deliver_control(std::uint32_t control)
{
    ControlHandler handler;
    {
        std::lock_guard lock(handler_mutex_);
        if (!handler_) {
            early_controls_.push_back(control);
            return;
        }
        handler = handler_;
    }
    handler(control);
}

std::expected<void, Error> SystemdRunningService::report_status(const ServiceStatus& status)
{
    if (!notify_) {
        return std::unexpected(system_error(ENOTCONN));
    }
    if (auto sent = notify_->send(notify_message(status)); !sent) {
        return std::unexpected(system_error(sent.error()));
    }
    return {};
}

std::expected<void, Error> SystemdRunningService::run_dispatcher(std::string_view service_name, ServiceBody body)
{
    // Without NOTIFY_SOCKET no service manager started this process and none listens to it.
    const char* address = std::getenv("NOTIFY_SOCKET");
    if (address == nullptr) {
        return std::unexpected(system_error(ENOTCONN));
    }
    auto socket = NotifySocket::connect(address);
    if (!socket) {
        return std::unexpected(system_error(socket.error()));
    }

    // SIGTERM is systemd's stop request. It stays blocked in every thread, also after the body
    // has ended, so that it only ever arrives through the signalfd and a late one cannot end the
    // process with a signal instead of its exit code.
    sigset_t stop_signals;
    ::sigemptyset(&stop_signals);
    ::sigaddset(&stop_signals, SIGTERM);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr); error != 0) {
        return std::unexpected(system_error(error));
    }
    const system::UniqueFd signals(::signalfd(-1, &stop_signals, SFD_CLOEXEC));
    const system::UniqueFd body_done(::eventfd(0, EFD_CLOEXEC));
    if (!signals.valid() || !body_done.valid()) {
        return std::unexpected(system_error(errno));
    }
    notify_.emplace(std::move(*socket));

    std::thread body_thread;
    try {
        body_thread = std::thread([&] {
            const std::string arguments[] = {std::string(service_name)};
            body(arguments);
            signal_event(body_done.get());
        });
    } catch (const std::system_error& error) {
        return std::unexpected(system_error(error.code().value()));
    }

    for (;;) {
        pollfd events[] = {{signals.get(), POLLIN, 0}, {body_done.get(), POLLIN, 0}};
        if (::poll(events, 2, -1) < 0) {
            continue;  // EINTR, or a passing shortage of memory: look again
        }
        if (events[1].revents != 0) {
            break;
        }
        if (events[0].revents & POLLIN) {
            signalfd_siginfo received{};
            if (::read(signals.get(), &received, sizeof received) == sizeof received) {
                deliver_control(control::kStop);
            }
        }
    }
    body_thread.join();
    return {};
}

}  // namespace halvane::service_host
