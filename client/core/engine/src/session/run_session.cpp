/*
 * Runs one connection from the first connect to the end-of-run clearing as a loop of attempts.
 * Each attempt steps through the TLS connect, the login, the CONNECT tunnel request and the tunnel
 * itself. An Attempt sets the record's state as it enters each step. Any failure, whether returned
 * or thrown, becomes the failed state and warn line of the step under way at that moment. Attempts
 * share the run's cookie jar, TLS context, record view and give-up flag. The flag is set by a
 * clean tunnel end or by any failure before a tunnel has come up, so the run reconnects, after a
 * growing wait, only once one has been established.
 */
#include "session/run_session.hpp"

#include "cstp/relay_tunnel.hpp"
#include "http/cookie_jar.hpp"
#include "io/prefixed_gateway_stream.hpp"
#include "session/connect_gateway.hpp"
#include "session/gateway_login.hpp"
#include "session/tunnel_settings.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>

namespace halvane::engine {

namespace {

// The run's view of the shared record: every access is one locked step, and a poisoned lock turns
// writes into nothing and `established` into false.
class RecordSteps {
public:
    explicit RecordSteps(EngineRecord& record) : record_(record) {}

    void set_state(EngineState state)
    {
        if (auto inner = record_.lock()) {
            (*inner)->state = state;
        }
    }

    void set_established()
    {
        if (auto inner = record_.lock()) {
            (*inner)->established = true;
        }
    }

    void reset_reconnect_attempts()
    {
        if (auto inner = record_.lock()) {
            (*inner)->reconnect_attempts = 0;
        }
    }

    // False also when the lock is poisoned, so a run that cannot read the record is treated as
    // never established and gives up on its next failure.
    bool established()
    {
        auto inner = record_.lock();
        return inner && (*inner)->established;
    }

    // Counts the next reconnect and gives its wait, or nothing once the attempts are used up.
    std::optional<std::chrono::steady_clock::duration> next_reconnect_wait(const SessionSettings& settings)
    {
        auto inner = record_.lock();
        // Without the record nothing is counted, and the wait is always two units.
        if (!inner) {
            return 2 * settings.reconnect_unit;
        }
        // The count lives in the record, so it runs on across attempts; adapter_and_pump sets it
        // back to zero each time a tunnel comes up.
        const auto attempt = ++(*inner)->reconnect_attempts;
        if (attempt > settings.max_reconnect_attempts) {
            return std::nullopt;
        }
        settings.sink->info("reconnecting {}", attempt);
        // Attempt n waits 2n + 2 units. With the default one-second unit, attempt 1 waits 4 s and
        // attempt 10 waits 22 s; attempt 11 exceeds the default maximum of 10 and ends the run.
        return static_cast<int>(2 * attempt + 2) * settings.reconnect_unit;
    }

private:
    EngineRecord& record_;
};

// run_session reads neither value and decides from the give-up flag alone.
enum class AttemptEnd { failed, clean };

struct StepFailure {
    EngineState state;
    std::string_view warning;
};

// How the step that a state names fails: its failed state and its warn line.
StepFailure failure_of(EngineState step)
{
    switch (step) {
    case EngineState::ConnectingTLS:
        return {EngineState::ConnectingTLSFailed, "Connect TLS failed"};
    case EngineState::Auth:
        return {EngineState::AuthFailed, "Auth failed"};
    case EngineState::ConnectTunnel:
        return {EngineState::ConnectTunnelFailed, "Connect Tunnel Req failed"};
    // The tunnel step CreateTun, and any state not listed above, fails as CreateTunFailed.
    default:
        return {EngineState::CreateTunFailed, "run tunnel failed"};
    }
}

// Everything one attempt owns; released, TLS connection included, when the attempt ends.
class Attempt {
public:
    // Every reference is to one of run_session's locals, which outlive each attempt; give_up is
    // written here and read by the loop after the attempt ends.
    Attempt(const EngineConfig& config, RecordSteps& record, CookieJar& jar, const SessionSettings& settings,
            asio::ssl::context& tls, bool& give_up)
        : config_(config), record_(record), jar_(jar), settings_(settings), tls_(tls), give_up_(give_up)
    {
    }

    // A step that throws has failed like any other failure of that step: its failed state, its warn
    // line and the reconnect rule follow. The tunnel step has removed its host route by then.
    asio::awaitable<AttemptEnd> run(const SharedCancellationToken& cancel_token, const ByteCounter& bytes_in,
                                    const ByteCounter& bytes_out)
    {
        try {
            const auto end = co_await run_steps(cancel_token, bytes_in, bytes_out);
            co_return end;
        } catch (const std::exception& failure) {
            settings_.sink->debug("attempt step threw: {}", failure.what());
        } catch (...) {
            settings_.sink->debug("attempt step threw");
        }
        // step_ still names the step that threw, so a throw inside the pump, for example, reports
        // CreateTunFailed.
        co_return fail_step();
    }

private:
    asio::awaitable<AttemptEnd> run_steps(const SharedCancellationToken& cancel_token, const ByteCounter& bytes_in,
                                          const ByteCounter& bytes_out)
    {
        enter(EngineState::ConnectingTLS);
        auto connection = co_await connect_gateway(config_.gateway, tls_, settings_);
        // A failed connect leaves step_ at ConnectingTLS, so the failure is ConnectingTLSFailed.
        if (!connection) {
            co_return fail_step();
        }
        enter(EngineState::Auth);
        settings_.sink->info("TLS connected");
        HttpConnection http(*connection->stream, settings_.http);

        // A missing user name or password is sent as empty text. gateway_login skips the exchange
        // while the jar still holds the session cookie, so a reconnect usually goes straight to
        // the tunnel request.
        const auto login = co_await gateway_login(http, jar_, config_.gateway, config_.username.value_or(""),
                                                  config_.password.value_or(""), *settings_.sink);
        if (!login) {
            co_return fail_step();
        }

        enter(EngineState::ConnectTunnel);
        // The request carries the jar's cookies and no body.
        const auto answer = co_await http.send_request(config_.gateway, "CONNECT", "/CSCOSSLC/tunnel", jar_, std::nullopt);
        if (!answer) {
            co_return fail_step();
        }
        if (answer->status_code != 200) {
            if (answer->status_code == 401) {
                // Emptying the jar makes the next attempt's gateway_login run the full login
                // instead of skipping it on the cookie the gateway just refused.
                jar_ = CookieJar{};
            }
            // Any status other than 200 ends here; 503, for example, gives ConnectTunnelFailed
            // with the warn line "Connect Tunnel Status = 503".
            co_return fail(EngineState::ConnectTunnelFailed, fmt::format("Connect Tunnel Status = {}", answer->status_code));
        }

        enter(EngineState::CreateTun);
        const auto tunnel = co_await run_tunnel(answer->headers, std::move(*connection), http.buffer(), cancel_token,
                                                bytes_in, bytes_out);
        // A tunnel that ends without error ends the whole run: give_up_ stops the loop, and the
        // state goes back to NotRunning.
        if (tunnel) {
            record_.set_state(EngineState::NotRunning);
            give_up_ = true;
            settings_.sink->info("Tunnel shutdown");
            co_return AttemptEnd::clean;
        }
        co_return fail_step();
    }

    // Sets the state that names the step now under way.
    void enter(EngineState step)
    {
        // step_ is the attempt's own copy, read by fail_step; the record's state cannot serve for
        // this, since set_state may write nothing.
        step_ = step;
        record_.set_state(step);
    }

    AttemptEnd fail_step()
    {
        const auto [state, warning] = failure_of(step_);
        return fail(state, warning);
    }

    AttemptEnd fail(EngineState state, std::string_view warning)
    {
        record_.set_state(state);
        // Before any tunnel of this run has come up, every failure is final; once established is
        // set, failures lead to a reconnect instead.
        if (!record_.established()) {
            give_up_ = true;
        }
        settings_.sink->warn("{}", warning);
        return AttemptEnd::failed;
    }

    // The adapter, the host route and the packet pump of an accepted tunnel; the error texts go
    // nowhere but into the decision to reconnect.
    asio::awaitable<std::expected<void, std::string>> run_tunnel(const HttpHeaders& headers,
                                                                 GatewayConnection connection,
                                                                 std::string bytes_after_answer,
                                                                 const SharedCancellationToken& cancel_token,
                                                                 const ByteCounter& bytes_in,
                                                                 const ByteCounter& bytes_out)
    {
        // A missing or unparsable address, netmask or DNS header fails here, before any route or
        // adapter exists.
        const auto adapter_settings = adapter_settings_from(headers);
        if (!adapter_settings) {
            co_return std::unexpected(adapter_settings.error());
        }
        const auto gateway_address = connection.address.to_string();
        // Adding the route is optional and its error is dropped; the route is removed on every way
        // out below, even when adding failed.
        if (settings_.host_routes.add) {
            (void)settings_.host_routes.add(gateway_address);
        }
        // The route goes however the adapter and the pump end, also when one of them throws.
        std::expected<void, std::string> outcome;
        try {
            outcome = co_await adapter_and_pump(*adapter_settings, std::move(connection.stream),
                                                std::move(bytes_after_answer), cancel_token, bytes_in, bytes_out);
        } catch (...) {
            remove_host_route(gateway_address);
            // Rethrown so that run's catch turns the throw into the CreateTun failure.
            throw;
        }
        remove_host_route(gateway_address);
        co_return outcome;
    }

    asio::awaitable<std::expected<void, std::string>> adapter_and_pump(const AdapterSettings& adapter_settings,
                                                                       std::unique_ptr<TlsGatewayStream> tls_stream,
                                                                       std::string bytes_after_answer,
                                                                       const SharedCancellationToken& cancel_token,
                                                                       const ByteCounter& bytes_in,
                                                                       const ByteCounter& bytes_out)
    {
        const auto executor = co_await asio::this_coro::executor;
        auto adapter = settings_.create_adapter(executor, adapter_settings);
        if (!adapter) {
            settings_.sink->error("Failed to create tun {}", adapter.error());
            co_return std::unexpected("Failed to create tun");
        }
        settings_.sink->info("[engine] tun device created: {}", adapter_settings.name);
        // Only now, with the adapter made, does the run count as established and the reconnect
        // count start again from zero, so a later failure reconnects with the shortest wait.
        record_.set_established();
        record_.reset_reconnect_attempts();
        record_.set_state(EngineState::Running);
        settings_.sink->info("tunnel running");

        // Frames the gateway sent right behind its answer were read with it; they are the pump's.
        auto stream = std::make_unique<PrefixedGatewayStream>(std::move(tls_stream), std::move(bytes_after_answer));
        // The adapter and the stream are moved into the pump, which owns them until it returns.
        co_return co_await relay_tunnel(std::move(*adapter), std::move(stream), settings_.http.write_timeout,
                                        cancel_token, bytes_in, bytes_out, *settings_.sink);
    }

    void remove_host_route(const std::string& address)
    {
        if (settings_.host_routes.remove) {
            (void)settings_.host_routes.remove(address);
        }
    }

    // References into run_session's frame; step_ starts at ConnectingTLS because that is the first
    // step entered.
    const EngineConfig& config_;
    RecordSteps& record_;
    CookieJar& jar_;
    const SessionSettings& settings_;
    asio::ssl::context& tls_;
    bool& give_up_;
    EngineState step_ = EngineState::ConnectingTLS;
};

}  // namespace

asio::awaitable<void> run_session(EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in,
                                  ByteCounter bytes_out, SharedCancellationToken cancel_token,
                                  const SessionSettings& settings)
{
    // The record view, jar, TLS context and give-up flag live for the whole run and are shared by
    // every attempt, so cookies carry over from one attempt to the next.
    RecordSteps steps(*record);
    CookieJar jar;
    bool give_up = false;
    auto tls = make_tls_client_context();
    settings.sink->info("[engine] TCP connecting to {}", config.gateway);

    for (;;) {
        {
            // A fresh attempt is made for each pass of the loop, with step_ back at ConnectingTLS.
            Attempt attempt(config, steps, jar, settings, tls, give_up);
            co_await attempt.run(cancel_token, bytes_in, bytes_out);
        }
        // A clean tunnel end, or a failure before the first establishment, ends the run without
        // counting a reconnect.
        if (give_up) {
            break;
        }
        const auto wait = steps.next_reconnect_wait(settings);
        if (!wait) {
            break;
        }
        // The wait looks at nothing: a disconnect meanwhile is noticed by the next attempt's pump.
        asio::steady_timer timer(co_await asio::this_coro::executor, *wait);
        // as_tuple keeps a timer error from throwing, and the wait's result is not looked at.
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    // Reached on every way out of the loop, so the clearing runs once per run.
    end_of_run_clearing(*record);
}

ConnectionRun make_connection_run(SessionSettings settings)
{
    // The settings move into one shared const object that every copy of the returned run holds,
    // and each run reads them through a reference.
    auto shared = std::make_shared<const SessionSettings>(std::move(settings));
    return [shared](EngineConfig config, SharedEngineRecord record, ByteCounter bytes_in, ByteCounter bytes_out,
                    SharedCancellationToken cancel_token) -> asio::awaitable<void> {
        co_await run_session(std::move(config), std::move(record), std::move(bytes_in), std::move(bytes_out),
                             std::move(cancel_token), *shared);
    };
}

}  // namespace halvane::engine
