#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvane::tandrel {

// Appends `text` between double quotes as the log shows texts: \" \\ \n \r \t \0, and \u{hex} for
// every other character that does not print (controls, invisible format characters, separators).
void append_quoted(std::string& out, std::string_view text);

// None, or Some("text") with the text quoted as above.
std::string debug_form(const std::optional<std::string>& value);

}  // namespace halvane::tandrel
