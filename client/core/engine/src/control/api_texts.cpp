/*
 * Builds the JSON texts the control operations answer with, and the uptime value the status text
 * carries. Strings go through append_json_string; numbers are written with to_chars.
 */
#include "control/api_texts.hpp"

#include "control/json_text.hpp"

#include <charconv>
#include <iterator>

namespace halvane::engine {

std::string write_api_result(const ApiResult& result)
{
    // The literal ends at "status": so the status text follows as an escaped JSON string.
    std::string out = result.ok ? R"({"ok":true,"status":)" : R"({"ok":false,"status":)";
    append_json_string(out, result.status);
    out.push_back('}');
    return out;
}

std::optional<std::uint64_t> uptime_seconds(std::optional<std::chrono::steady_clock::time_point> started_at,
                                            std::chrono::steady_clock::time_point now)
{
    if (!started_at) {
        return std::nullopt;
    }
    // A now at or before the start gives 0 instead of a negative duration cast to a huge unsigned
    // number.
    if (now <= *started_at) {
        return 0;
    }
    // floor rounds down: 2.9 seconds gives 2.
    return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(now - *started_at).count());
}

std::string write_status_report(const StatusReport& report)
{
    // Asked for on every /status request, so it is assembled by hand rather than formatted.
    const auto append_number = [](std::string& out, std::uint64_t value) {
        // 20 characters hold the largest 64-bit value, so to_chars always fits.
        char digits[20];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        out.append(digits, end);
    };
    std::string out;
    out.reserve(160);
    out += report.running ? R"({"ok":true,"state":"connected","engine_state":")"
                          : R"({"ok":true,"state":"disconnected","engine_state":")";
    // Written between the quote the literal above opened and the one the next literal closes.
    out += engine_state_name(report.state);
    out += R"(","uptime_secs":)";
    if (report.uptime_secs) {
        append_number(out, *report.uptime_secs);
    } else {
        // Absent uptime, when no run is active, becomes JSON null.
        out += "null";
    }
    out += R"(,"bytes_in":)";
    append_number(out, report.bytes_in);
    out += R"(,"bytes_out":)";
    append_number(out, report.bytes_out);
    out.push_back('}');
    return out;
}

}  // namespace halvane::engine
