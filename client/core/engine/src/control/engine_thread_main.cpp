#include "control/engine.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include <exception>
#include <memory>

namespace halvane::engine {

namespace {

std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// A single-threaded runtime with its I/O and timer facilities. asio makes its event queue lazily, at
// the first timer or socket; one timer made here makes it now, so that a runtime that cannot get
// its queue fails here and not somewhere inside the run.
std::unique_ptr<asio::io_context> build_runtime()
{
    auto runtime = std::make_unique<asio::io_context>(1);
    asio::steady_timer{*runtime};
    return runtime;
}

}  // namespace

void engine_thread_main(EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in, ByteCounter bytes_out,
                        SharedCancellationToken cancel_token, const ConnectionRun& run, EngineSink& sink)
{
    std::unique_ptr<asio::io_context> runtime;
    try {
        runtime = build_runtime();
    } catch (const boost::system::system_error& error) {
        sink.error("failed to build the engine thread's runtime: {} (os error {})", error.code().message(),
                   error.code().value());
        end_of_run_clearing(*record);
        return;
    }

    // The runtime runs until the run completes; whatever the run left pending is dropped with it.
    // A run that ends by an exception never reached its own end-of-run clearing, and its locals are
    // gone by the time this handler runs, so the clearing is done here: otherwise the record would
    // keep a run that no thread carries any more, and every later connect would be refused.
    asio::co_spawn(*runtime,
                   run(std::move(config), record, std::move(bytes_in), std::move(bytes_out),
                       std::move(cancel_token)),
                   [&runtime, &sink, &record](std::exception_ptr failure) {
                       runtime->stop();
                       if (failure) {
                           sink.error("connection run ended abnormally: {}", describe(failure));
                           end_of_run_clearing(*record);
                       }
                   });
    runtime->run();
}

}  // namespace halvane::engine
