#pragma once

#include "models/json.hpp"

namespace halvane::ui {

// The sign-in answer's "code": an integer as it is; a text read as a whole number (blanks around
// it, an optional sign, decimal digits or "0x" and hexadecimal digits), 0 when it does not read;
// anything else 0.
qint64 loginResultCode(const Json& code);

}  // namespace halvane::ui
