/*
 * Installs services for systemd: a service is a unit file in a settable directory, and each change
 * is followed by systemctl calls to reload, enable, start, stop or disable it. Settings come from
 * two environment variables, where an unset or empty value keeps the default. Creation writes the
 * unit without replacing one, then reloads and enables it, and removes the file again if either
 * step fails. Deletion disables, unlinks, then reloads. open_service counts a service as installed
 * when its unit file can be stat'ed.
 */
#include "systemd_installation.hpp"

#include "file_io.hpp"
#include "os_error.hpp"
#include "quoted.hpp"
#include "service_names.hpp"
#include "systemctl.hpp"
#include "unit_file.hpp"

#include <logger.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace halvane::service_host {

namespace {

// The largest unit file set_description reads back, 65536 bytes.
constexpr std::size_t kUnitSizeLimit = 64 * 1024;

std::string unit_name(std::string_view service_name)
{
    // "HalvaneTandrel" becomes "HalvaneTandrel.service".
    return std::string(service_name) + ".service";
}

// A unit file that has taken its name stays, also when its folder could not be synced: the caller
// goes on and tells systemd about it, so what systemd runs matches the file that is there.
std::expected<void, Error> write_unit(const std::filesystem::path& path, std::string_view content, Existing existing)
{
    const auto written = write_file(path, content, existing);
    if (!written) {
        return std::unexpected(system_error(written.error()));
    }
    if (written->folder_sync_error) {
        logging::warn(kLogTarget,
                      "unit file {} is in place, but its folder could not be synced, so it may not survive a "
                      "power loss: {}",
                      quoted_form(path.native()), os_error_debug_form(*written->folder_sync_error));
    }
    return {};
}

}  // namespace

SystemdSettings SystemdSettings::from_environment()
{
    SystemdSettings settings;
    // An empty value counts as unset, so the default directory stays.
    if (const char* directory = std::getenv("HALVANE_UNIT_DIR"); directory && *directory) {
        settings.unit_directory = directory;
    }
    if (const char* command = std::getenv("HALVANE_SYSTEMCTL"); command && *command) {
        settings.systemctl = command;
    }
    return settings;
}

std::filesystem::path SystemdInstallation::unit_path(std::string_view service_name) const
{
    return settings_.unit_directory / unit_name(service_name);
}

std::expected<void, Error> SystemdInstallation::systemctl(std::initializer_list<std::string_view> arguments) const
{
    return run_systemctl(settings_.systemctl, arguments);
}

std::expected<void, Error> SystemdInstallation::create_service(const ServiceRecord& record)
{
    // systemd has no display name apart from the description; it holds the display name until
    // a description is set.
    const auto exec_start = exec_start_value(record.executable_path);
    // Both values must be expressible as unit text; if either is refused, the call fails with
    // EINVAL and writes nothing.
    const auto description = unit_text_value(record.display_name);
    if (!exec_start || !description) {
        return std::unexpected(system_error(EINVAL));
    }
    const auto path = unit_path(record.name);
    // Existing::Refuse makes creation fail, with nothing changed, when the unit file is already
    // there.
    if (auto written = write_unit(path, render_unit(*description, *exec_start), Existing::Refuse); !written) {
        return written;
    }
    // The reload comes first so that systemd knows the new unit before enable is asked for; enable
    // is skipped if the reload failed.
    auto enabled = systemctl({"daemon-reload"});
    if (enabled) {
        enabled = systemctl({"enable", unit_name(record.name)});
    }
    if (!enabled) {
        // A service that could not be set to start automatically is not created.
        ::unlink(path.c_str());
        return enabled;
    }
    return {};
}

std::expected<void, Error> SystemdInstallation::set_description(std::string_view service_name,
                                                                  std::string_view description)
{
    const auto value = unit_text_value(description);
    if (!value) {
        return std::unexpected(system_error(value.error()));
    }
    const auto path = unit_path(service_name);
    // The whole unit is read back so that with_description works on its current text; a missing
    // unit fails here with its errno.
    const auto unit = read_file(path, kUnitSizeLimit);
    if (!unit) {
        return std::unexpected(system_error(unit.error()));
    }
    if (auto written = write_unit(path, with_description(*unit, *value), Existing::Replace); !written) {
        return written;
    }
    // The reload makes systemd take up the changed file.
    return systemctl({"daemon-reload"});
}

std::expected<void, Error> SystemdInstallation::start_service(std::string_view service_name,
                                                                std::span<const std::string> /*arguments*/)
{
    // A unit takes no start arguments; the service body ignores them anyway.
    return systemctl({"start", unit_name(service_name)});
}

std::expected<void, Error> SystemdInstallation::open_service(std::string_view service_name)
{
    struct stat status{};
    if (::stat(unit_path(service_name).c_str(), &status) != 0) {
        return std::unexpected(system_error(errno));
    }
    return {};
}

std::expected<void, Error> SystemdInstallation::stop_service(std::string_view service_name)
{
    // With --no-block, systemctl returns once the stop is queued, so uninstall does not wait for
    // the service to end.
    return systemctl({"stop", "--no-block", unit_name(service_name)});
}

std::expected<void, Error> SystemdInstallation::delete_service(std::string_view service_name)
{
    // Disabling comes before the file is removed so that systemctl still finds the unit; if
    // disabling fails, the file stays.
    if (auto disabled = systemctl({"disable", unit_name(service_name)}); !disabled) {
        return disabled;
    }
    if (::unlink(unit_path(service_name).c_str()) != 0) {
        return std::unexpected(system_error(errno));
    }
    // The last reload makes systemd drop the unit whose file is gone.
    return systemctl({"daemon-reload"});
}

}  // namespace halvane::service_host
