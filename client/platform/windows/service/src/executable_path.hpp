#pragma once

#include <expected>
#include <filesystem>

namespace halvane::service_host {

// The full path of the running executable, links resolved; errno on failure.
std::expected<std::filesystem::path, int> current_executable_path();

}  // namespace halvane::service_host
