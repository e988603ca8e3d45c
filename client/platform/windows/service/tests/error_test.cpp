/*
 * Tests how an Error and its causes are laid out for the user, how wrap nests errors, the message
 * and debug form of a system error, and how quoted_form escapes text.
 */
#include "error.hpp"
#include "os_error.hpp"
#include "quoted.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace halvane::service_host {
namespace {

TEST(ErrorReport, CauseChainLayout)
{
    struct Case {
        Error error;
        std::string report;
    };
    // One cause is shown indented and unnumbered. With several, each gets "N: ", and its further
    // lines line up under its text, seven spaces in.
    const Case cases[] = {
        {{"alone", {}}, "alone"},
        {{"outer", {"inner"}}, "outer\n\nCaused by:\n    inner"},
        {{"outer", {"first line\nsecond line"}}, "outer\n\nCaused by:\n    first line\n    second line"},
        {{"Failed to start service dispatcher", {"IO error in winapi call", "No such file (os error 2)"}},
         "Failed to start service dispatcher\n\nCaused by:\n"
         "    0: IO error in winapi call\n"
         "    1: No such file (os error 2)"},
        {{"outer", {"a\nb", "c"}}, "outer\n\nCaused by:\n    0: a\n       b\n    1: c"},
    };
    for (const auto& [error, report] : cases) {
        EXPECT_EQ(report_form(error), report);
    }
}

// The indices are right-aligned, so "9:" has four spaces and "10:" three, and the colon keeps its
// column.
TEST(ErrorReport, CausesBeyondTenKeepTheirColumn)
{
    Error error{"outer", {}};
    for (int i = 0; i < 11; ++i) {
        error.causes.push_back("c");
    }
    const auto report = report_form(error);
    EXPECT_NE(report.find("\n    9: c\n   10: c"), std::string::npos) << report;
}

// wrap makes the inner message the first cause, followed by the inner causes, so the chain reads
// from the outside in.
TEST(ErrorReport, WrapPutsTheInnerChainBehindTheNewMessage)
{
    const auto error = wrap("register service control handler",
                            wrap("IO error in winapi call", Error{"denied", {}}));
    EXPECT_EQ(error.message, "register service control handler");
    EXPECT_EQ(error.causes, (std::vector<std::string>{"IO error in winapi call", "denied"}));
}

TEST(OsError, MessageAndDebugForm)
{
    EXPECT_EQ(system_error(ENOENT).message, "No such file or directory (os error 2)");
    EXPECT_TRUE(system_error(ENOENT).causes.empty());
    // The debug form gives code, kind and message. A code with no matching kind, as EDOM here, is
    // shown as Uncategorized.
    EXPECT_EQ(os_error_debug_form(EPERM), "Os { code: 1, kind: PermissionDenied, message: \"Operation not permitted\" }");
    EXPECT_EQ(os_error_debug_form(EADDRINUSE).find("Os { code: 98, kind: AddrInUse, "), 0u);
    EXPECT_EQ(os_error_debug_form(EDOM).find("Os { code: 33, kind: Uncategorized, "), 0u);
}

TEST(QuotedPath, EscapesWhatWouldNotReadBack)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/halvane/tandrel", R"("/opt/halvane/tandrel")"},
        {"", R"("")"},
        {R"(C:\Program Files\tandrel)", R"("C:\\Program Files\\tandrel")"},
        {"a\"b", R"("a\"b")"},
        {"tab\tcr\rlf\n", R"("tab\tcr\rlf\n")"},
        {"esc\x1b del\x7f", R"("esc\u{1b} del\u{7f}")"},
        {"\u00fcber \u4e2d", "\"\u00fcber \u4e2d\""},
        {"rtl\u202e", R"("rtl\u{202e}")"},
        {"bad\xff byte", R"("bad\xFF byte")"},
        {"cut \xe4\xb8", R"("cut \xE4\xB8")"},
        {std::string("nul\0x", 5), R"("nul\u{0}x")"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(quoted_form(text), shown);
    }
}

}  // namespace
}  // namespace halvane::service_host
