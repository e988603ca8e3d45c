#pragma once

#include "control/engine_record.hpp"
#include "sink/engine_sink.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvane::engine {

inline constexpr std::string_view kEngineLogTarget = "nuv_core_engine::engine";

// One connection run with its five arguments, run on the engine thread's own runtime. The run's
// last access to the record is the end-of-run clearing.
using ConnectionRun = std::function<asio::awaitable<void>(EngineConfig config, SharedEngineRecord record,
                                                          ByteCounter bytes_in, ByteCounter bytes_out,
                                                          SharedCancellationToken cancel_token)>;

// The handle that the control service keeps and copies into every handler: a shared reference to
// the record, what a connect starts, and where the engine thread reports.
struct Engine {
    SharedEngineRecord record;
    std::shared_ptr<const ConnectionRun> run;
    std::shared_ptr<EngineSink> sink;
    std::size_t thread_stack_size = kEngineThreadStackSize;
};

// An answer text (JSON) or an error text.
using EngineAnswer = std::expected<std::string, std::string>;

// A fresh record: counters at 0, NotRunning, no run. `thread_stack_size` exists for tests that need
// a thread start to fail.
Engine engine_new(ConnectionRun run, std::shared_ptr<EngineSink> sink,
                  std::size_t thread_stack_size = kEngineThreadStackSize);

// Starts a run unless one is active or still stopping; returns at once.
EngineAnswer engine_connect(const Engine& engine, EngineConfig config);

// Stops the active run and waits until its engine thread has ended.
EngineAnswer engine_disconnect(const Engine& engine);

// The status object; waits for nothing but the record's lock.
EngineAnswer engine_status(const Engine& engine);

// Body of the engine thread: builds a single-threaded runtime and runs `run` on it to its end. A
// runtime that cannot be built and a run that fails are error records on `sink`.
void engine_thread_main(EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in, ByteCounter bytes_out,
                        SharedCancellationToken cancel_token, const ConnectionRun& run, EngineSink& sink);

// The last touch of a run that ends by itself: the record no longer holds a run, its thread is
// released without waiting. The engine state keeps its value. Skipped when the lock is poisoned.
void end_of_run_clearing(EngineRecord& record);

}  // namespace halvane::engine
