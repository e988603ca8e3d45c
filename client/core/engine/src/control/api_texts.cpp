#include "control/api_texts.hpp"

#include "control/json_text.hpp"

#include <fmt/format.h>

#include <iterator>

namespace halvane::engine {

std::string write_api_result(const ApiResult& result)
{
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
    if (now <= *started_at) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(now - *started_at).count());
}

std::string write_status_report(const StatusReport& report)
{
    std::string out;
    out.reserve(128);
    fmt::format_to(std::back_inserter(out), R"({{"ok":true,"state":"{}","engine_state":"{}","uptime_secs":)",
                   report.running ? "connected" : "disconnected", engine_state_name(report.state));
    if (report.uptime_secs) {
        fmt::format_to(std::back_inserter(out), "{}", *report.uptime_secs);
    } else {
        out += "null";
    }
    fmt::format_to(std::back_inserter(out), R"(,"bytes_in":{},"bytes_out":{}}})", report.bytes_in, report.bytes_out);
    return out;
}

}  // namespace halvane::engine
