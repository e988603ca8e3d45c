#pragma once

#include "notify_socket.hpp"
#include "service_manager.hpp"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvane::service_host {

struct SystemdSettings {
    // Where units are installed and the command that tells systemd about them.
    std::filesystem::path unit_directory{"/etc/systemd/system"};
    std::string systemctl{"systemctl"};

    // HALVANE_UNIT_DIR and HALVANE_SYSTEMCTL replace the defaults where set and not empty.
    static SystemdSettings from_environment();
};

// The service manager on systemd. A service is the unit "<name>.service" in the unit directory:
// creating writes it and enables it, deleting disables and removes it, and the other requests go
// through systemctl. Inside the service, status reports are notify messages and SIGTERM is the
// stop request; systemd has no display name, no start arguments and no other controls.
class SystemdServiceManager final : public ServiceManager {
public:
    explicit SystemdServiceManager(SystemdSettings settings) : settings_(std::move(settings)) {}

    std::expected<void, Error> register_control_handler(std::string_view service_name,
                                                        ControlHandler handler) override;
    std::expected<void, Error> report_status(const ServiceStatus& status) override;
    // Runs only under systemd, that is with NOTIFY_SOCKET set.
    std::expected<void, Error> run_dispatcher(std::string_view service_name, ServiceBody body) override;

    std::expected<void, Error> create_service(const ServiceRecord& record) override;
    std::expected<void, Error> set_description(std::string_view service_name, std::string_view description) override;
    std::expected<void, Error> start_service(std::string_view service_name,
                                             std::span<const std::string> arguments) override;
    std::expected<void, Error> open_service(std::string_view service_name) override;
    std::expected<void, Error> stop_service(std::string_view service_name) override;
    std::expected<void, Error> delete_service(std::string_view service_name) override;

private:
    std::filesystem::path unit_path(std::string_view service_name) const;
    std::expected<void, Error> systemctl(std::initializer_list<std::string_view> arguments) const;
    void deliver_control(std::uint32_t control);

    SystemdSettings settings_;
    // Set by the dispatcher before the body starts.
    std::optional<NotifySocket> notify_;
    std::mutex handler_mutex_;
    ControlHandler handler_;
    // Requests that arrived before the body registered its handler.
    std::vector<std::uint32_t> early_controls_;
};

}  // namespace halvane::service_host
