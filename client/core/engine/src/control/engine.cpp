/*
 * Carries out connect, disconnect and status on a shared EngineRecord whose lock can be poisoned.
 * Connect spawns an engine thread running engine_thread_main and stores it with its cancellation
 * token. Disconnect takes both out under the lock, then cancels and joins outside it, with a
 * stopping mark that keeps a new connect out until the join completes. Each operation runs through
 * guarded, so exceptions become error texts. end_of_run_clearing resets the run fields in the
 * record.
 */
#include "control/engine.hpp"

#include "control/api_texts.hpp"

#include <exception>
#include <utility>

namespace halvane::engine {

namespace {

// No operation lets an exception reach the service: an unexpected one becomes its error text (and,
// when it left a locked step, has poisoned the record).
template <class Operation>
EngineAnswer guarded(Operation&& operation)
{
    try {
        // Any exception from the operation, including thread spawn and text building, is caught
        // here.
        return operation();
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    } catch (...) {
        return std::unexpected(std::string("unknown error"));
    }
}

}  // namespace

Engine engine_new(ConnectionRun run, std::shared_ptr<EngineSink> sink, std::size_t thread_stack_size)
{
    return Engine{std::make_shared<EngineRecord>(), std::make_shared<const ConnectionRun>(std::move(run)),
                  std::move(sink), thread_stack_size};
}

EngineAnswer engine_connect(const Engine& engine, EngineConfig config)
{
    return guarded([&]() -> EngineAnswer {
        // An empty lock result means the record is poisoned.
        auto record = engine.record->lock();
        if (!record) {
            return std::unexpected(std::string(kPoisonedLock));
        }
        auto& inner = **record;
        // stopping covers the span in which disconnect has released the lock but not yet joined
        // the old thread.
        if (inner.running || inner.stopping) {
            return write_api_result({false, "already_connected"});
        }

        auto token = CancellationToken::make();
        // Started under the lock: the run's first access to the record waits until it is complete.
        auto thread = EngineThread::spawn(
            engine.thread_stack_size,
            [config = std::move(config), shared_record = engine.record, bytes_in = inner.bytes_in,
             bytes_out = inner.bytes_out, token, run = engine.run, sink = engine.sink]() mutable {
                engine_thread_main(std::move(config), std::move(shared_record), std::move(bytes_in),
                                   std::move(bytes_out), std::move(token), *run, *sink);
            });
        // A failed spawn leaves the record untouched, so running stays false and a later connect
        // may try again.
        if (!thread) {
            return std::unexpected("failed to spawn thread: " + thread.error().message() + " (os error " +
                                   std::to_string(thread.error().value()) + ")");
        }

        inner.running = true;
        inner.started_at = std::chrono::steady_clock::now();
        inner.cancel_token = std::move(token);
        inner.engine_thread = std::move(*thread);
        return write_api_result({true, "connecting"});
    });
}

EngineAnswer engine_disconnect(const Engine& engine)
{
    return guarded([&]() -> EngineAnswer {
        SharedCancellationToken token;
        std::optional<EngineThread> thread;
        {
            auto record = engine.record->lock();
            if (!record) {
                // Nothing can be trusted in the record, so nothing is touched; the run is gone from
                // the caller's point of view.
                return write_api_result({true, "disconnected"});
            }
            auto& inner = **record;
            if (!inner.running) {
                return write_api_result({false, "already_disconnected"});
            }
            // Moving token and thread out means the record no longer refers to them once the lock
            // is released.
            token = std::exchange(inner.cancel_token, nullptr);
            thread = std::exchange(inner.engine_thread, std::nullopt);
            inner.running = false;
            inner.started_at.reset();
            inner.established = false;
            inner.state = EngineState::NotRunning;
            inner.stopping = true;
        }

        // Cancel and join happen outside the lock because the run thread takes the lock itself;
        // joining while holding it could wait forever.
        if (token) {
            token->cancel();
            token.reset();
        }
        if (thread) {
            thread->join();
        }

        // Cleared only after the join, so a new connect cannot start beside the old thread.
        if (auto record = engine.record->lock()) {
            (*record)->stopping = false;
        }
        return write_api_result({true, "disconnected"});
    });
}

EngineAnswer engine_status(const Engine& engine)
{
    return guarded([&]() -> EngineAnswer {
        auto record = engine.record->lock();
        if (!record) {
            return std::unexpected(std::string(kPoisonedLock));
        }
        const auto& inner = **record;
        // Relaxed loads suffice: each counter is an independent total read on its own.
        const StatusReport report{
            inner.bytes_in->load(std::memory_order_relaxed),
            inner.bytes_out->load(std::memory_order_relaxed),
            inner.running,
            inner.state,
            uptime_seconds(inner.started_at, std::chrono::steady_clock::now()),
        };
        return write_status_report(report);
    });
}

void end_of_run_clearing(EngineRecord& record)
{
    auto guard = record.lock();
    // A poisoned record is left as it is.
    if (!guard) {
        return;
    }
    auto& inner = **guard;
    inner.running = false;
    inner.established = false;
    inner.started_at.reset();
    // With running false and thread and token dropped, a later disconnect answers
    // already_disconnected.
    inner.engine_thread.reset();
    inner.cancel_token.reset();
}

}  // namespace halvane::engine
