#pragma once

#include <span>
#include <string>

namespace halvane::service_host {

enum class Mode { Console, Install, Uninstall, Service };

// The first of --console, --install and --uninstall that any argument equals exactly, in that
// order of precedence, whatever their positions; the program path takes part like any other
// argument. No option: service mode.
Mode choose_mode(std::span<const std::string> arguments);

}  // namespace halvane::service_host
