#pragma once

#include "error.hpp"

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace halvane::service_host {

// Runs `systemctl --quiet` with the arguments and waits for it. The error is the system's when it
// cannot be started, otherwise the command and how it ended.
std::expected<void, Error> run_systemctl(const std::string& systemctl, std::initializer_list<std::string_view> arguments);

}  // namespace halvane::service_host
