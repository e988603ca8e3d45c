#pragma once

#include "error.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace halvane::service_host {

// A service as it is created: it runs in a process of its own, as the system's administrator
// account, starts automatically at system start, and its command line is the executable alone.
struct ServiceRecord {
    std::string name;
    std::string display_name;
    std::string executable_path;
};

// The operating system's service manager as an installer at a console sees it. Every failure is the
// system's error, without causes; callers say which step failed.
class ServiceInstallation {
public:
    virtual ~ServiceInstallation() = default;

    // Fails when a service of that name exists already, and then changes nothing.
    virtual std::expected<void, Error> create_service(const ServiceRecord& record) = 0;
    virtual std::expected<void, Error> set_description(std::string_view service_name,
                                                       std::string_view description) = 0;
    virtual std::expected<void, Error> start_service(std::string_view service_name,
                                                     std::span<const std::string> arguments) = 0;
    // Fails when no service of that name is installed.
    virtual std::expected<void, Error> open_service(std::string_view service_name) = 0;
    // Asks the service to stop and returns without waiting for it.
    virtual std::expected<void, Error> stop_service(std::string_view service_name) = 0;
    virtual std::expected<void, Error> delete_service(std::string_view service_name) = 0;
};

}  // namespace halvane::service_host
