#pragma once

#include "notify_socket.hpp"
#include "running_service.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace halvane::service_host {

// The running service under systemd: status reports are notify messages and SIGTERM is the stop
// request; systemd sends no other controls.
class SystemdRunningService final : public RunningService {
public:
    std::expected<void, Error> register_control_handler(std::string_view service_name,
                                                        ControlHandler handler) override;
    std::expected<void, Error> report_status(const ServiceStatus& status) override;
    // Runs only under systemd, that is with NOTIFY_SOCKET set.
    std::expected<void, Error> run_dispatcher(std::string_view service_name, ServiceBody body) override;

private:
    void deliver_control(std::uint32_t control);

    // Set by the dispatcher before the body starts.
    std::optional<NotifySocket> notify_;
    std::mutex handler_mutex_;
    ControlHandler handler_;
    // Requests that arrived before the body registered its handler.
    std::vector<std::uint32_t> early_controls_;
};

}  // namespace halvane::service_host
