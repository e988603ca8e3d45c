/*
 * Answers the connect, disconnect, status and metrics requests. Connect and disconnect results go
 * through envelope_of, which unwraps a success with read_ok_status or logs a failure with its
 * prefix and sends it as the envelope's error. A successful status text is shaped by StatusAnswers
 * instead, and metrics returns a fixed report.
 */
#include "handlers.hpp"

#include "debug_form.hpp"
#include "envelope.hpp"
#include "logger.hpp"

namespace halvane::tandrel {

namespace {

// The figures are fixed: nothing is measured.
constexpr std::string_view kMetricsReport = R"({"loss":0.0,"rtt_ms":12.3})";

server::Response envelope_of(const engine::EngineAnswer& answer, std::string_view failure_prefix)
{
    // answer holds the engine's text on success and an error text otherwise; both paths still
    // answer with the envelope.
    if (answer) {
        return write_api_response(read_ok_status(*answer));
    }
    logging::error(kLogTarget, "{}{}", failure_prefix, answer.error());
    return write_api_response(error_response(answer.error()));
}

}  // namespace

server::Response connect(const AppState& state, const ConnectRequest& request)
{
    // The password is never logged. The debug forms are only built for a record that is written.
    if (logging::enabled(logging::Level::Info, kLogTarget)) {
        logging::info(kLogTarget, "Connect request: gateway={} user={}", debug_form(request.gateway),
                      debug_form(request.username));
    }
    // Credentials are checked before the gateway, so a request missing both gets the credential
    // error, and the engine is never called for it.
    if (!request.username || !request.password) {
        return write_api_response(error_response("credential not provided"));
    }
    if (!request.gateway) {
        return write_api_response(error_response("gateway not provided"));
    }
    auto answer = engine::engine_connect(state.engine, {*request.gateway, request.username, request.password});
    return envelope_of(answer, "Engine connect error: ");
}

server::Response disconnect(const AppState& state)
{
    logging::info(kLogTarget, "Disconnect request");
    return envelope_of(engine::engine_disconnect(state.engine), "Engine disconnect error: ");
}

server::Response status(const AppState& state, StatusAnswers& answers)
{
    const auto answer = engine::engine_status(state.engine);
    if (!answer) {
        return envelope_of(answer, "Engine status error: ");
    }
    return answers.for_engine_text(*answer);
}

server::Response metrics() { return server::json_answer(std::string(kMetricsReport)); }

}  // namespace halvane::tandrel
