#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace halvane::service_host {

// The executable path as an ExecStart= command line that systemd reads back as exactly that path:
// "%" doubled (specifiers), the whole path in double quotes when it has a blank. systemd takes
// "$" in the executable literally. Paths that systemd refuses to run (relative, not UTF-8, with
// control characters, quotes or backslashes) give EINVAL.
std::expected<std::string, int> exec_start_value(std::string_view executable_path);

// A text as a one-line unit setting with "%" doubled. EINVAL for text that a unit file cannot
// hold as it is: not UTF-8, control characters, blanks at either end (systemd trims them), a
// final backslash (it continues the line).
std::expected<std::string, int> unit_text_value(std::string_view text);

// The unit of a notify-type service that runs the command as root, is wanted by the multi-user
// target and is not restarted. Values as the two functions above give them.
std::string render_unit(std::string_view description, std::string_view exec_start);

// The unit with the Description= of its [Unit] section set to `description`.
std::string with_description(std::string_view unit, std::string_view description);

}  // namespace halvane::service_host
