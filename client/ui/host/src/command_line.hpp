#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvane::host {

// The process's command-line arguments after the program path, in order, as UTF-8 texts; empty
// when the command line cannot be read. Read from the kernel's copy, so that arguments that Qt
// takes for itself are handed on as well.
std::vector<std::string> GetCommandLineArgumentsUtf8();

// Splits a command line as the kernel keeps it: every argument ends with a zero byte.
std::vector<std::string_view> SplitCommandLine(std::string_view command_line);

// An argument as a UTF-8 text: the argument itself when it is valid UTF-8, else the empty text.
std::string ArgumentToUtf8(std::string_view argument);

}  // namespace halvane::host
