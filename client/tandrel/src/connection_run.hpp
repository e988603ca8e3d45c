#pragma once

#include "control/engine.hpp"

namespace halvane::tandrel {

// The run that engine_connect starts on the engine thread.
boost::asio::awaitable<void> connection_run(engine::EngineConfig config, engine::SharedEngineRecord record,
                                            engine::ByteCounter bytes_in, engine::ByteCounter bytes_out,
                                            engine::SharedCancellationToken cancel_token);

}  // namespace halvane::tandrel
