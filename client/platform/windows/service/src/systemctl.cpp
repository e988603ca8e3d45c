/*
 * Runs systemctl as a child process and waits for it; a failed start, a failed wait or an
 * unsuccessful end each become an Error.
 */
#include "systemctl.hpp"

#include "child_process.hpp"
#include "os_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace halvane::service_host {

std::expected<void, Error> run_systemctl(const std::string& systemctl, std::initializer_list<std::string_view> arguments)
{
    // --quiet keeps the notes on created and removed links off the console.
    std::vector<std::string> command{"--quiet"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto child = start_process(systemctl, command, true);
    if (!child) {
        return std::unexpected(system_error(child.error()));
    }
    const auto status = child->wait();
    if (!status) {
        return std::unexpected(system_error(status.error()));
    }
    // The message names the caller's arguments without --quiet, for example "<systemctl> enable
    // HalvaneTandrel.service failed with " followed by how the process ended.
    if (!status->success()) {
        return std::unexpected(
            Error{fmt::format("{} {} failed with {}", systemctl, fmt::join(arguments, " "), status->describe()), {}});
    }
    return {};
}

}  // namespace halvane::service_host
