/*
 * Chooses the program's mode from exact matches among the arguments, checking the options in a
 * fixed order of precedence.
 */
#include "command_line.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace halvane::service_host {

Mode choose_mode(std::span<const std::string> arguments)
{
    static constexpr std::pair<std::string_view, Mode> options[] = {
        {"--console", Mode::Console},
        {"--install", Mode::Install},
        {"--uninstall", Mode::Uninstall},
    };
    // The outer loop runs over options, not arguments: {"--install", "--console"} gives Console.
    for (const auto& [option, mode] : options) {
        if (std::ranges::find(arguments, option) != arguments.end()) {
            return mode;
        }
    }
    return Mode::Service;
}

}  // namespace halvane::service_host
