#pragma once

#include "child_process.hpp"
#include "error.hpp"

#include <expected>

namespace halvane::service_host {

// Names the child's executable instead of "tandrel" beside this program; used unchanged, and an
// empty value names no file.
inline constexpr const char* kChildPathVariable = "NUV_TANDREL_EXE";

// Starts tandrel with the one argument "--no-daemon", inheriting this process's environment,
// working directory and standard streams. Logs where it starts it from, or that it is missing.
std::expected<ChildProcess, Error> spawn_child();

}  // namespace halvane::service_host
