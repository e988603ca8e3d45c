/*
 * Runs the child in the foreground: spawns it, logs its process id, blocks until it ends and logs
 * how it ended. Spawn and wait failures become Errors; waiting failures are wrapped with "waiting
 * for child".
 */
#include "modes.hpp"

#include "os_error.hpp"
#include "service_names.hpp"
#include "spawn_child.hpp"

#include <logger.hpp>

namespace halvane::service_host {

std::expected<void, Error> run_console()
{
    logging::info(kLogTarget, "running in console mode");
    auto child = spawn_child();
    if (!child) {
        return std::unexpected(std::move(child.error()));
    }
    logging::info(kLogTarget, "spawned child pid={}", child->pid());
    const auto status = child->wait();
    if (!status) {
        return std::unexpected(wrap("waiting for child", system_error(status.error())));
    }
    // A child that exits with an error still yields success here; only its status is logged.
    logging::info(kLogTarget, "child exited: {}", status->debug_form());
    return {};
}

}  // namespace halvane::service_host
