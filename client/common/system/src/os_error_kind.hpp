#pragma once

#include <string_view>

namespace halvane::system {

// The category name that the programs' error reports give an errno value ("AddrInUse",
// "PermissionDenied", ...), "Uncategorized" for the rest.
std::string_view os_error_kind(int code);

}  // namespace halvane::system
