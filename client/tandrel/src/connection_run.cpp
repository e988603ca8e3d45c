#include "connection_run.hpp"

namespace halvane::tandrel {

// This is where the connection run goes: resolving and connecting to the gateway, TLS, the login,
// the tunnel request, the host route, the adapter and the packet pump. Until it is built, every
// run ends at once as a connection that could not be made, and clears the record as a run that
// ends by itself does.
boost::asio::awaitable<void> connection_run(engine::EngineConfig, engine::SharedEngineRecord record,
                                            engine::ByteCounter, engine::ByteCounter,
                                            engine::SharedCancellationToken)
{
    if (auto inner = record->lock()) {
        (*inner)->state = engine::EngineState::ConnectingTLSFailed;
    }
    engine::end_of_run_clearing(*record);
    co_return;
}

}  // namespace halvane::tandrel
