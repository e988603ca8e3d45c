/*
 * Builds a worker's route table. Every handler shares one AppState, and the status handler also
 * shares a StatusAnswers made once per build_app call.
 */
#include "api_routes.hpp"

#include "handlers.hpp"
#include "server/json_body.hpp"

namespace halvane::tandrel {

server::App build_app(std::shared_ptr<const AppState> state)
{
    using server::BodyUse;
    using server::Request;
    using server::http::verb;
    // Built once per worker, so each worker keeps its own last status answer.
    auto status_answers = std::make_shared<StatusAnswers>();
    return server::App{{
        {verb::post, "/connect", "connect", BodyUse::Json,
         [state](Request& request) {
             const auto parsed = parse_connect_request(request.body);
             // A body that fails to parse is answered with a deserialize error, and connect is
             // never called.
             if (!parsed) {
                 return server::json_deserialize_error(parsed.error());
             }
             return connect(*state, *parsed);
         }},
        {verb::post, "/disconnect", "disconnect", BodyUse::Ignored, [state](Request&) { return disconnect(*state); }},
        {verb::get, "/status", "status", BodyUse::Ignored, [state, status_answers](Request&) { return status(*state, *status_answers); }},
        {verb::get, "/metrics", "metrics", BodyUse::Ignored, [](Request&) { return metrics(); }},
    }};
}

}  // namespace halvane::tandrel
