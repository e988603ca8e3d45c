#include "server_main.hpp"

#include "api_routes.hpp"
#include "connection_run.hpp"
#include "logger.hpp"
#include "os_error.hpp"
#include "server/http_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <unistd.h>

#include <csignal>

namespace halvane::tandrel {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Between the forced stop and the end of the process.
constexpr auto kStopGrace = 300ms;

void report_failure(const std::string& debug_form)
{
    const auto line = "Error: " + debug_form + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

asio::awaitable<std::expected<void, std::error_code>> serve()
{
    logging::install_from_environment("info");
    logging::info(kLogTarget, "Starting tandrel on http://127.0.0.1:18999");

    const auto state = std::make_shared<const AppState>(AppState{make_engine()});
    auto server = server::HttpServer::bind(server::ServerSettings{});
    if (!server) {
        co_return std::unexpected(server.error());
    }
    // Ctrl-C is taken over just before the server starts, so that no interrupt can fall between
    // the first answer and the handler.
    const auto executor = co_await asio::this_coro::executor;
    asio::signal_set interrupt(executor, SIGINT);
    if (auto started = (*server)->start([state] { return build_app(state); }); !started) {
        co_return std::unexpected(started.error());
    }
    co_await interrupt.async_wait(asio::use_awaitable);
    logging::info(server::kServerLogTarget, "interrupt received, stopping at once");
    (*server)->force_stop();
    asio::steady_timer grace(executor, kStopGrace);
    co_await grace.async_wait(asio::use_awaitable);
    // A worker may be blocked in a disconnect; nothing waits for it, and the engine is left alone.
    (*server)->abandon_threads();
    co_return std::expected<void, std::error_code>{};
}

int server_main()
{
    // A log record written to a closed standard error is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
    std::string failure;
    try {
        asio::io_context runtime(1);
        std::expected<void, std::error_code> outcome;
        asio::co_spawn(runtime, serve(), [&](std::exception_ptr thrown, std::expected<void, std::error_code> result) {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
            outcome = result;
        });
        runtime.run();
        if (outcome) {
            return 0;
        }
        failure = error_debug_form(outcome.error());
    } catch (const boost::system::system_error& error) {
        failure = error_debug_form(std::error_code(error.code()));
    } catch (const std::system_error& error) {
        failure = error_debug_form(error.code());
    } catch (const std::exception& error) {
        failure = error_debug_form(error.what());
    }
    report_failure(failure);
    return 1;
}

}  // namespace halvane::tandrel
