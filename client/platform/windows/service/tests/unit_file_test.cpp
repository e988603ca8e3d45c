/*
 * Tests the helpers that turn paths and texts into systemd unit values. Accepted inputs come back
 * escaped, refused ones come back as EINVAL, and the unit's Description line is rewritten or
 * added.
 */
#include "unit_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace halvane::service_host {
namespace {

// A space makes the value quoted and each % is doubled, so "/opt/a b%c/host" becomes the quoted
// "/opt/a b%%c/host". A dollar sign and non-ASCII text pass through unchanged.
TEST(SystemdUnit, ExecStartReadsBackAsThePath)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/lib/halvane/tessmoor_windows_service", "/usr/lib/halvane/tessmoor_windows_service"},
        {"/opt/Program Files/host", R"("/opt/Program Files/host")"},
        {"/opt/100%/host", "/opt/100%%/host"},
        {"/opt/a b%c/host", R"("/opt/a b%%c/host")"},
        {"/opt/$HOME/${X}/host", "/opt/$HOME/${X}/host"},  // the executable is never expanded
        {"/opt/semi;colon/\u00fcber", "/opt/semi;colon/\u00fcber"},
    };
    for (const auto& [path, value] : cases) {
        EXPECT_EQ(exec_start_value(path), value);
    }
}

// Refused: empty and relative paths, backslashes, either quote, tab, newline and a byte that is
// not valid UTF-8.
TEST(SystemdUnit, PathsSystemdRefusesToRunAreRefused)
{
    for (const std::string path : {"", "relative/host", "/opt/back\\slash", "/opt/dq\"", "/opt/sq'", "/opt/tab\t",
                                   "/opt/line\nfeed", "/opt/bad\xff"}) {
        EXPECT_EQ(exec_start_value(path), std::unexpected(EINVAL)) << path;
    }
}

// Texts get the same % doubling. A newline, a leading or trailing space, a trailing backslash or
// invalid UTF-8 is refused.
TEST(SystemdUnit, TextValues)
{
    EXPECT_EQ(unit_text_value("Halvane local control service"), "Halvane local control service");
    EXPECT_EQ(unit_text_value("100% sure"), "100%% sure");
    for (const std::string text : {"two\nlines", " leading", "trailing ", "continues\\", "bad\xff"}) {
        EXPECT_EQ(unit_text_value(text), std::unexpected(EINVAL)) << text;
    }
}

// render_unit puts the ExecStart value in verbatim, so it must already be prepared by
// exec_start_value.
TEST(SystemdUnit, RenderedUnit)
{
    EXPECT_EQ(render_unit("Halvane", R"("/opt/a b/host")"),
              "[Unit]\n"
              "Description=Halvane\n"
              "\n"
              "[Service]\n"
              "Type=notify\n"
              "User=root\n"
              "ExecStart=\"/opt/a b/host\"\n"
              "KillMode=mixed\n"
              "Restart=no\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
}

// Only a Description in [Unit] is replaced, rewritten as "Description=New" without spaces. When
// [Unit] has none, one is added under its header, and a missing [Unit] is created, followed by a
// blank line, at the top.
TEST(SystemdUnit, DescriptionIsReplacedOrAdded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[Unit]\nDescription=Halvane\n\n[Service]\nType=notify\n",
         "[Unit]\nDescription=New\n\n[Service]\nType=notify\n"},
        {"[Unit]\nAfter=x\nDescription = Old\n[Service]\n", "[Unit]\nAfter=x\nDescription=New\n[Service]\n"},
        {"[Unit]\n[Service]\nDescription=not this one\n", "[Unit]\nDescription=New\n[Service]\nDescription=not this one\n"},
        {"[Service]\nType=notify\n", "[Unit]\nDescription=New\n\n[Service]\nType=notify\n"},
    };
    for (const auto& [unit, changed] : cases) {
        EXPECT_EQ(with_description(unit, "New"), changed);
    }
}

}  // namespace
}  // namespace halvane::service_host
