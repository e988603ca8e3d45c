/*
 * Checks the JSON envelope built from an engine's reply text, and the HTTP answer written from it.
 */
#include "envelope.hpp"

#include <gtest/gtest.h>

namespace halvane::tandrel {
namespace {

// Reads the engine text as a success, then writes the envelope body as it would go on the wire.
std::string envelope_of(std::string_view engine_text) { return write_api_response(read_ok_status(engine_text)).body; }

TEST(Envelope, EngineAnswersAsTheyGoOnTheWire)
{
    // ok is copied when the engine's ok is a boolean, and status when it is text. data
    // re-serializes the engine's JSON with object keys sorted and numbers kept as written, except
    // that an exponent gains a plus sign. Text that is not JSON becomes ok false, with the text as
    // the error.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"ok":true,"status":"connecting"})",
         R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})"},
        {R"({"ok":false,"status":"already_disconnected"})",
         R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})"},
        {R"({"ok":true,"state":"connected","engine_state":"Running","uptime_secs":42,"bytes_in":1200,"bytes_out":98000})",
         R"({"ok":true,"status":null,"data":{"bytes_in":1200,"bytes_out":98000,"engine_state":"Running","ok":true,"state":"connected","uptime_secs":42},"error":null})"},
        // Read back as JSON: "ok" that is no boolean counts as true, "status" that is no text as none.
        {R"( {"ok":"no","status":7,"x":[1.0,12.3,-4,1e300]} )",
         R"({"ok":true,"status":null,"data":{"ok":"no","status":7,"x":[1.0,12.3,-4,1e+300]},"error":null})"},
        {R"([1,"a"])", R"({"ok":true,"status":null,"data":[1,"a"],"error":null})"},
        {R"("text")", R"({"ok":true,"status":null,"data":"text","error":null})"},
        {"not json", R"({"ok":false,"status":null,"data":null,"error":"not json"})"},
        {"{\"status\":\"a\\u0001\\\"/\xc3\xa9\"}",
         "{\"ok\":true,\"status\":\"a\\u0001\\\"/\xc3\xa9\",\"data\":{\"status\":\"a\\u0001\\\"/\xc3\xa9\"},\"error\":null}"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(envelope_of(text), expected) << text;
    }
}

TEST(Envelope, ErrorsAndTheHttpAnswer)
{
    const auto answer = write_api_response(error_response("poisoned lock: another task failed inside"));
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.content_type, "application/json");
    EXPECT_EQ(answer.body, R"({"ok":false,"status":null,"data":null,"error":"poisoned lock: another task failed inside"})");
    EXPECT_EQ(write_api_response(error_response("tab\there\x1f")).body,
              R"({"ok":false,"status":null,"data":null,"error":"tab\there\u001f"})");
}

}  // namespace
}  // namespace halvane::tandrel
