#pragma once

#include "running_service.hpp"
#include "service_installation.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvane::service_host::testing {

// Records what a service asks of the service manager, and plays the manager's part: it sends
// control requests and lets chosen calls fail.
class FakeServiceManager final : public RunningService, public ServiceInstallation {
public:
    // --- what the test sets up ---
    // The call of this name ("register", "create", "describe", "start", "open", "stop", "delete")
    // fails with the system error of `failing_code`.
    std::string failing_call;
    int failing_code = 5;
    // Called on the reporting thread for each status report, before it is recorded.
    std::function<void(const ServiceStatus&)> on_status;

    // --- the manager's part ---
    // Sends a control request to the registered handler, as the dispatcher's thread does.
    std::uint32_t send_control(std::uint32_t control);
    // Waits until `state` has been reported; false after ten seconds.
    bool wait_for_state(ServiceState state);

    // --- what happened ---
    std::vector<ServiceStatus> statuses();
    std::vector<std::string> calls();
    std::optional<std::string> registered_name();

    std::expected<void, Error> register_control_handler(std::string_view service_name,
                                                        ControlHandler handler) override;
    std::expected<void, Error> report_status(const ServiceStatus& status) override;
    std::expected<void, Error> run_dispatcher(std::string_view service_name, ServiceBody body) override;
    std::expected<void, Error> create_service(const ServiceRecord& record) override;
    std::expected<void, Error> set_description(std::string_view service_name, std::string_view description) override;
    std::expected<void, Error> start_service(std::string_view service_name,
                                             std::span<const std::string> arguments) override;
    std::expected<void, Error> open_service(std::string_view service_name) override;
    std::expected<void, Error> stop_service(std::string_view service_name) override;
    std::expected<void, Error> delete_service(std::string_view service_name) override;

private:
    std::expected<void, Error> record(std::string_view call, std::string description);

    std::mutex mutex_;
    std::condition_variable changed_;
    ControlHandler handler_;
    std::optional<std::string> registered_name_;
    std::vector<ServiceStatus> statuses_;
    std::vector<std::string> calls_;
};

}  // namespace halvane::service_host::testing
