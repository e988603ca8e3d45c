/*
 * Pins the text forms used in logs and error reports: optional strings as None or Some with a
 * quoted, escaped string, and system error codes as an Os record.
 */
#include "debug_form.hpp"
#include "os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace halvane::tandrel {
namespace {

TEST(DebugForm, AbsentAndPresentTexts)
{
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "None"},
        {"", R"(Some(""))"},
        {"vpn.example:443", R"(Some("vpn.example:443"))"},
        {"a\"b\\c", R"(Some("a\"b\\c"))"},
        {std::string("l\nr\rt\tn\0e", 9), R"(Some("l\nr\rt\tn\0e"))"},
        {"\x1b[31m\x7f", R"(Some("\u{1b}[31m\u{7f}"))"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "Some(\"caf\xc3\xa9 \xe6\x97\xa5\")"},
        {"zero\xe2\x80\x8bwidth\xc2\x85", R"(Some("zero\u{200b}width\u{85}"))"},
        {"/slash", R"(Some("/slash"))"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(debug_form(value), expected);
    }
}

TEST(DebugForm, OperatingSystemErrors)
{
    EXPECT_EQ(error_debug_form(std::error_code(EADDRINUSE, std::system_category())),
              R"(Os { code: 98, kind: AddrInUse, message: "Address already in use" })");
    EXPECT_EQ(error_debug_form(std::error_code(EACCES, std::system_category())),
              R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })");
    // A code with no named kind is Uncategorized; plain text becomes a Custom record of kind
    // Other.
    EXPECT_EQ(error_debug_form(std::error_code(EMFILE, std::system_category())),
              R"(Os { code: 24, kind: Uncategorized, message: "Too many open files" })");
    EXPECT_EQ(error_debug_form("bad \"thing\""), R"(Custom { kind: Other, error: "bad \"thing\"" })");
}

}  // namespace
}  // namespace halvane::tandrel
