#pragma once

#include "control/engine.hpp"
#include "session/session_settings.hpp"

#include <boost/asio/awaitable.hpp>

namespace halvane::engine {

// One connection run, from the first connect to its end: TLS, login, tunnel request, host route,
// adapter and packet pump, and reconnects after a failure once the tunnel has come up. It reports
// only through the record's state and flags and the settings' sink (log records and a few console
// lines), and ends with the end-of-run clearing.
asio::awaitable<void> run_session(EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in,
                                  ByteCounter bytes_out, SharedCancellationToken cancel_token,
                                  const SessionSettings& settings);

// The run that the engine thread starts for each connect.
ConnectionRun make_connection_run(SessionSettings settings);

}  // namespace halvane::engine
