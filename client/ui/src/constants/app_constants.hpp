#pragma once

#include <chrono>

namespace halvane::ui {

// The local control service's fixed listener.
inline constexpr const char* kLocalBaseUrl = "http://127.0.0.1:18999";

// Every request, to either back end, is given up after this long.
inline constexpr std::chrono::milliseconds kRequestTimeout{5000};

// The theme's seed colour (ARGB).
inline constexpr unsigned kThemeSeedColor = 0xFF4F46E5;

inline constexpr const char* kAppTitle = "Halvane";

}  // namespace halvane::ui
