/*
 * Table test of choose_mode: only exact matches of the three options count, and when several
 * appear the order in the list does not matter.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace halvane::service_host {
namespace {

TEST(CommandLine, FixedPrecedenceOfExactOptions)
{
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
    };
    // The cases show the precedence Console over Install over Uninstall over Service. A near miss
    // such as "--INSTALL" is ignored, so "--uninstall" wins in that case. Empty arguments also
    // give Service.
    const Case cases[] = {
        {{"/usr/bin/host"}, Mode::Service},
        {{"/usr/bin/host", "--console"}, Mode::Console},
        {{"/usr/bin/host", "--install"}, Mode::Install},
        {{"/usr/bin/host", "--uninstall"}, Mode::Uninstall},
        {{"/usr/bin/host", "--install", "--console"}, Mode::Console},
        {{"/usr/bin/host", "--uninstall", "--install"}, Mode::Install},
        {{"/usr/bin/host", "x", "--uninstall", "y", "--console"}, Mode::Console},
        {{"--console"}, Mode::Console},  // the program path takes part
        {{"--install", "--uninstall"}, Mode::Install},
        {{"/usr/bin/host", "--Console"}, Mode::Service},
        {{"/usr/bin/host", "-console"}, Mode::Service},
        {{"/usr/bin/host", "---console"}, Mode::Service},
        {{"/usr/bin/host", "--console=1"}, Mode::Service},
        {{"/usr/bin/host", " --install"}, Mode::Service},
        {{"/usr/bin/host", "--INSTALL", "--uninstall"}, Mode::Uninstall},
        {{"/usr/bin/host", "\xff--console"}, Mode::Service},
        {{}, Mode::Service},
    };
    for (const auto& [arguments, mode] : cases) {
        EXPECT_EQ(choose_mode(arguments), mode) << ::testing::PrintToString(arguments);
    }
}

}  // namespace
}  // namespace halvane::service_host
