#include "modes.hpp"

#include "executable_path.hpp"
#include "file_io.hpp"
#include "os_error.hpp"
#include "service_names.hpp"

#include <logger.hpp>

#include <unistd.h>

#include <array>
#include <string_view>

namespace halvane::service_host {

namespace {

Error manager_error(Error system)
{
    return wrap("IO error in winapi call", std::move(system));
}

// The work is done whether or not anyone reads this: an output closed or gone changes nothing.
void print_confirmation(std::string_view line)
{
    (void)write_all(STDOUT_FILENO, line);
}

}  // namespace

std::expected<void, Error> install_service(ServiceInstallation& manager)
{
    logging::info(kLogTarget, "install service");
    auto executable = current_executable_path();
    if (!executable) {
        return std::unexpected(system_error(executable.error()));
    }
    const ServiceRecord record{std::string(kServiceName), std::string(kDisplayName), executable->native()};
    // Each step that fails leaves the earlier ones done: a created service stays created.
    if (auto created = manager.create_service(record); !created) {
        return std::unexpected(manager_error(std::move(created.error())));
    }
    if (auto described = manager.set_description(kServiceName, kServiceDescription); !described) {
        return std::unexpected(manager_error(std::move(described.error())));
    }
    static const std::array<std::string, 1> start_arguments{std::string(kInstallStartArgument)};
    if (auto started = manager.start_service(kServiceName, start_arguments); !started) {
        return std::unexpected(manager_error(std::move(started.error())));
    }
    print_confirmation("Service installed successfully\n");
    return {};
}

std::expected<void, Error> uninstall_service(ServiceInstallation& manager)
{
    logging::info(kLogTarget, "uninstall service");
    if (auto opened = manager.open_service(kServiceName); !opened) {
        return std::unexpected(manager_error(std::move(opened.error())));
    }
    // A service that is not running refuses the stop; removing it is still right.
    (void)manager.stop_service(kServiceName);
    if (auto deleted = manager.delete_service(kServiceName); !deleted) {
        return std::unexpected(manager_error(std::move(deleted.error())));
    }
    print_confirmation("Service uninstalled successfully\n");
    return {};
}

}  // namespace halvane::service_host
