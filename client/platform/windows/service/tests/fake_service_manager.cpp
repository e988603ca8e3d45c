/*
 * Plays the service manager in tests: each installation call is logged as one text line and can be
 * made to fail, status reports are stored and wake waiters, and the dispatcher runs the body on a
 * thread. All recorded state is guarded by mutex_, and the handler and on_status run outside it,
 * so they may call back into this object.
 */
#include "fake_service_manager.hpp"

#include "os_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace halvane::service_host::testing {

std::uint32_t FakeServiceManager::send_control(std::uint32_t control)
{
    // The handler is copied under the lock and called without it. A handler that reports status,
    // which takes mutex_, therefore does not deadlock.
    ControlHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    return handler(control);
}

bool FakeServiceManager::wait_for_state(ServiceState state)
{
    std::unique_lock lock(mutex_);
    // The predicate looks at every status so far, so a state reported before the wait began still
    // counts. The result is false on the ten-second timeout.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::ranges::find(statuses_, state, &ServiceStatus::state) != statuses_.end();
    });
}

std::vector<ServiceStatus> FakeServiceManager::statuses()
{
    std::lock_guard lock(mutex_);
    return statuses_;
}

std::vector<std::string> FakeServiceManager::calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<std::string> FakeServiceManager::registered_name()
{
    std::lock_guard lock(mutex_);
    return registered_name_;
}

std::expected<void, Error> FakeServiceManager::record(std::string_view call, std::string description)
{
    std::lock_guard lock(mutex_);
    // The call is logged before it fails, so a test sees the failing step as the last entry of
    // calls().
    calls_.push_back(std::move(description));
    if (call == failing_call) {
        return std::unexpected(system_error(failing_code));
    }
    return {};
}

std::expected<void, Error> FakeServiceManager::register_control_handler(std::string_view service_name,
                                                                        ControlHandler handler)
{
    // The failure is checked before anything is stored, so a refused registration leaves no name
    // and no handler.
    if (failing_call == "register") {
        return std::unexpected(system_error(failing_code));
    }
    std::lock_guard lock(mutex_);
    registered_name_ = std::string(service_name);
    handler_ = std::move(handler);
    return {};
}

std::expected<void, Error> FakeServiceManager::report_status(const ServiceStatus& status)
{
    // on_status runs before the report is recorded and before waiters are woken. wait_for_state
    // therefore returns only after the callback has finished.
    if (on_status) {
        on_status(status);
    }
    {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
    }
    changed_.notify_all();
    return {};
}

std::expected<void, Error> FakeServiceManager::run_dispatcher(std::string_view service_name, ServiceBody body)
{
    // The arguments live in this frame and the thread is joined before returning, so capturing by
    // reference stays valid. The body gets the service name as its only argument, as the systemd
    // dispatcher does.
    const std::string arguments[] = {std::string(service_name)};
    std::thread([&] { body(arguments); }).join();
    return {};
}

std::expected<void, Error> FakeServiceManager::create_service(const ServiceRecord& record)
{
    return this->record("create",
                        fmt::format("create {} {} {}", record.name, record.display_name, record.executable_path));
}

std::expected<void, Error> FakeServiceManager::set_description(std::string_view service_name,
                                                               std::string_view description)
{
    return record("describe", fmt::format("describe {} {}", service_name, description));
}

std::expected<void, Error> FakeServiceManager::start_service(std::string_view service_name,
                                                             std::span<const std::string> arguments)
{
    // The arguments are joined with single spaces, e.g. "start HalvaneTandrel installed".
    return record("start", fmt::format("start {} {}", service_name, fmt::join(arguments, " ")));
}

std::expected<void, Error> FakeServiceManager::open_service(std::string_view service_name)
{
    return record("open", fmt::format("open {}", service_name));
}

std::expected<void, Error> FakeServiceManager::stop_service(std::string_view service_name)
{
    return record("stop", fmt::format("stop {}", service_name));
}

std::expected<void, Error> FakeServiceManager::delete_service(std::string_view service_name)
{
    return record("delete", fmt::format("delete {}", service_name));
}

}  // namespace halvane::service_host::testing
