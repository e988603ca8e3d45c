#include "connection_run.hpp"

#include "adapter/tun_adapter_linux.hpp"
#include "route/forward_table_linux.hpp"
#include "route/host_route.hpp"
#include "session/run_session.hpp"

#include <logger.hpp>

#include <iostream>
#include <memory>

namespace halvane::tandrel {

engine::ConnectionRun make_connection_run()
{
    engine::SessionSettings settings;
    // The table reads are the only trace of a route failure: their error line goes to standard
    // output, as the run drops every route result.
    auto table = std::make_shared<engine::NetlinkForwardTable>();
    settings.host_routes.add = [table](std::string_view address) {
        return engine::add_host_route(*table, address, std::cout);
    };
    settings.host_routes.remove = [table](std::string_view address) {
        return engine::remove_host_route(*table, address, std::cout);
    };
    settings.create_adapter = engine::make_tun_adapter_factory(
        [](std::string_view note) { logging::debug(engine::kEngineLogTarget, "{}", note); });
    return engine::make_connection_run(std::move(settings));
}

}  // namespace halvane::tandrel
