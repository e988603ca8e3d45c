#pragma once

#include <string>
#include <string_view>

namespace halvane::service_host {

// The text in double quotes as messages show paths: backslash and double quote preceded by a
// backslash; tab, carriage return and line feed as \t, \r and \n; other characters that do not
// print (controls, invisible format and separator characters) as \u{hex}; bytes that are not
// UTF-8 as \xHH.
std::string quoted_form(std::string_view text);

}  // namespace halvane::service_host
