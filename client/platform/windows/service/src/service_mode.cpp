/*
 * Runs the service mode: the dispatcher calls service_main with this manager and the start
 * arguments, and a dispatcher failure comes back wrapped in two contexts.
 */
#include "modes.hpp"

#include "service_body.hpp"
#include "service_names.hpp"

namespace halvane::service_host {

std::expected<void, Error> run_service(RunningService& manager)
{
    auto ran = manager.run_dispatcher(kServiceName, [&manager](std::span<const std::string> arguments) {
        service_main(manager, arguments);
    });
    if (!ran) {
        return std::unexpected(
            wrap("Failed to start service dispatcher", wrap("IO error in winapi call", std::move(ran.error()))));
    }
    return {};
}

}  // namespace halvane::service_host
