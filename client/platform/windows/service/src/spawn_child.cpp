#include "spawn_child.hpp"

#include "executable_path.hpp"
#include "os_error.hpp"
#include "quoted.hpp"
#include "service_names.hpp"

#include <logger.hpp>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>

namespace halvane::service_host {

namespace {

constexpr std::string_view kChildFileName = "tandrel";

bool exists(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::expected<ChildProcess, Error> spawn_child()
{
    // This program's own path is needed first, even when the variable names the child.
    auto own_path = current_executable_path();
    if (!own_path) {
        return std::unexpected(system_error(own_path.error()));
    }
    std::string child_path = own_path->replace_filename(kChildFileName).native();
    if (const char* configured = std::getenv(kChildPathVariable)) {
        child_path = configured;
    }

    const auto shown = quoted_form(child_path);
    if (!exists(child_path)) {
        logging::warn(kLogTarget, "tandrel executable not found at {}", shown);
        return std::unexpected(Error{"tandrel binary not found: " + shown, {}});
    }
    logging::info(kLogTarget, "starting tandrel from {}", shown);

    // tandrel reads no command line; the argument marks a start by this program.
    static const std::array<std::string, 1> arguments{"--no-daemon"};
    auto child = start_process(child_path, arguments, false);
    if (!child) {
        return std::unexpected(wrap("failed to spawn tandrel at " + shown, system_error(child.error())));
    }
    return std::move(*child);
}

}  // namespace halvane::service_host
