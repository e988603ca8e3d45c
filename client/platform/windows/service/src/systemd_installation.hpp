#pragma once

#include "service_installation.hpp"

#include <filesystem>
#include <initializer_list>
#include <string>

namespace halvane::service_host {

struct SystemdSettings {
    // Where units are installed and the command that tells systemd about them.
    std::filesystem::path unit_directory{"/etc/systemd/system"};
    std::string systemctl{"systemctl"};

    // HALVANE_UNIT_DIR and HALVANE_SYSTEMCTL replace the defaults where set and not empty.
    static SystemdSettings from_environment();
};

// Services as systemd units: a service is the unit "<name>.service" in the unit directory;
// creating writes it and enables it, deleting disables and removes it, and the other requests go
// through systemctl. systemd has no display name and no start arguments.
class SystemdInstallation final : public ServiceInstallation {
public:
    explicit SystemdInstallation(SystemdSettings settings) : settings_(std::move(settings)) {}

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

    SystemdSettings settings_;
};

}  // namespace halvane::service_host
