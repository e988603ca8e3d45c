#include "service_host_main.hpp"

#include "command_line.hpp"
#include "file_io.hpp"
#include "modes.hpp"
#include "service_names.hpp"
#include "systemd_installation.hpp"
#include "systemd_running_service.hpp"

#include <logger.hpp>

#include <fmt/format.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace halvane::service_host {

namespace {

std::expected<void, Error> run_mode(Mode mode)
{
    SystemdInstallation installation(SystemdSettings::from_environment());
    switch (mode) {
    case Mode::Console: return run_console();
    case Mode::Install: return install_service(installation);
    case Mode::Uninstall: return uninstall_service(installation);
    case Mode::Service: break;
    }
    SystemdRunningService service;
    return run_service(service);
}

}  // namespace

int service_host_main(int argc, char** argv)
{
    // A standard output or error whose reader has gone fails its writes instead of ending the run
    // with a signal: the exit code says how the run went.
    std::signal(SIGPIPE, SIG_IGN);
    // Operators see more than errors only by asking for it through the filter variable.
    logging::install_from_environment("error");
    logging::info(kLogTarget, "windows service wrapper starting (console or service)");

    const std::vector<std::string> arguments(argv, argv + argc);
    const auto result = run_mode(choose_mode(arguments));
    if (!result) {
        // Nobody may be there to read the report; the exit code still tells.
        (void)write_all(STDERR_FILENO, fmt::format("Error: {}\n", report_form(result.error())));
        return 1;
    }
    return 0;
}

}  // namespace halvane::service_host
