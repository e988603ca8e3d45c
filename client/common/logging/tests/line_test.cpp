/*
 * Checks format_line's exact output for a fixed time: the layout, the UTC time regardless of TZ,
 * the indenting of later lines and the colour sequences.
 */
#include "line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace halvane::logging {
namespace {

// Builds one line at a fixed time whose .999 fraction shows that the seconds are cut, not rounded.
std::string line(Level level, std::string_view target, std::string_view message, bool colour = false)
{
    // 2026-01-02T03:04:05.999Z: the fraction is cut, never rounded up.
    const auto when = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} +
                      std::chrono::minutes{4} + std::chrono::milliseconds{5999};
    fmt::memory_buffer out;
    format_line(out, when, level, target, message, colour);
    return fmt::to_string(out);
}

TEST(LogLine, Layout)
{
    EXPECT_EQ(line(Level::Info, "tandrel", "Starting tandrel on http://127.0.0.1:18999"),
              "[2026-01-02T03:04:05Z INFO  tandrel] Starting tandrel on http://127.0.0.1:18999\n");
    EXPECT_EQ(line(Level::Error, "x", "m"), "[2026-01-02T03:04:05Z ERROR x] m\n");
    // Without a target, the padded "WARN " is followed directly by the bracket.
    EXPECT_EQ(line(Level::Warn, "", "m"), "[2026-01-02T03:04:05Z WARN ] m\n");
}

TEST(LogLine, TimeIsUtcWhateverTheLocalZone)
{
    // The old TZ is saved so it can be restored; tzset makes each change take effect.
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "UTC-5", 1);  // five hours east of UTC, no zone database needed
    ::tzset();
    const auto text = line(Level::Info, "t", "m");
    if (previous) {
        ::setenv("TZ", previous->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // Checked after TZ is restored, so the zone is already back even if this fails.
    EXPECT_EQ(text, "[2026-01-02T03:04:05Z INFO  t] m\n");
}

TEST(LogLine, ContinuationLinesAreIndented)
{
    EXPECT_EQ(line(Level::Debug, "t", "one\ntwo\nthree"),
              "[2026-01-02T03:04:05Z DEBUG t] one\n    two\n    three\n");
}

TEST(LogLine, ColourMarksBracketsAndPaddedLevel)
{
    // The blank that pads the level name falls inside the colour, while the blank before the
    // target falls outside it.
    EXPECT_EQ(line(Level::Info, "t", "m", true),
              "\x1b[90m[\x1b[0m2026-01-02T03:04:05Z \x1b[32mINFO \x1b[0m t\x1b[90m]\x1b[0m m\n");
    // ERROR fills five columns, so the reset follows its name with no padding.
    EXPECT_NE(line(Level::Error, "t", "m", true).find("\x1b[1;31mERROR\x1b[0m"), std::string::npos);
}

}  // namespace
}  // namespace halvane::logging
