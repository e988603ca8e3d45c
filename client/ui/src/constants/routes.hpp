/*
 * Holds the router's path strings for the home, login and nuv screens.
 */
#pragma once

namespace halvane::ui::routes {

inline constexpr const char* kHome = "/";
inline constexpr const char* kLogin = "/login";
inline constexpr const char* kNuv = "/nuv";

}  // namespace halvane::ui::routes
