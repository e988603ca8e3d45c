#pragma once

#include <string>
#include <string_view>

namespace halvane::engine {

// Appends `text` as a JSON string: quotes around it, '"' and '\' escaped, the usual short escapes
// for control characters and \u00XX for the others; everything else unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace halvane::engine
