#pragma once

#include <string>
#include <vector>

namespace halvane::service_host {

// A failure as this program reports it: a message and the chain of causes behind it, outermost
// first, innermost last.
struct Error {
    std::string message;
    std::vector<std::string> causes;
};

// A new error with `message` whose causes are `inner` and then inner's own causes.
Error wrap(std::string message, Error inner);

// The message; for an error with causes then a blank line, "Caused by:" and one line per cause:
// a single cause indented by four blanks, several numbered from 0 right-aligned in five places
// and followed by ": ". Further lines of a cause line up under its first character. No final
// line feed.
std::string report_form(const Error& error);

}  // namespace halvane::service_host
