#include "connection_run.hpp"

#include "adapter/tun_adapter_linux.hpp"
#include "console_sink.hpp"
#include "route/forward_table_linux.hpp"
#include "route/host_route.hpp"
#include "session/run_session.hpp"

#include <memory>

namespace halvane::tandrel {

engine::Engine make_engine()
{
    const auto sink = std::make_shared<ConsoleSink>();
    engine::SessionSettings settings;
    settings.sink = sink;
    // The table reads are the only trace of a route failure: their error line goes to standard
    // output, as the run drops every route result.
    auto table = std::make_shared<engine::NetlinkForwardTable>();
    settings.host_routes.add = [table, sink](std::string_view address) {
        return engine::add_host_route(*table, address, *sink);
    };
    settings.host_routes.remove = [table, sink](std::string_view address) {
        return engine::remove_host_route(*table, address, *sink);
    };
    settings.create_adapter = engine::make_tun_adapter_factory(sink);
    return engine::engine_new(engine::make_connection_run(std::move(settings)), sink);
}

}  // namespace halvane::tandrel
