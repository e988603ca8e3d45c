#pragma once

#include <string_view>

namespace halvane::service_host {

inline constexpr std::string_view kServiceName = "HalvaneTandrel";
inline constexpr std::string_view kDisplayName = "Halvane";
inline constexpr std::string_view kServiceDescription = "Halvane local control service";

// Every record of this program carries this target.
inline constexpr std::string_view kLogTarget = "tessmoor_windows_service";

// Passed when the service is started at installation; the service body ignores its arguments.
inline constexpr std::string_view kInstallStartArgument = "installed";

}  // namespace halvane::service_host
