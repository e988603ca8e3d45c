#pragma once

// The keys of the saved settings. "password" and "token" are secrets: they live in the credential
// store, the others in the preference file.

namespace halvane::ui::settings_keys {

inline constexpr const char* kAppLocale = "app_locale";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kPassword = "password";
inline constexpr const char* kToken = "token";
inline constexpr const char* kTokenExpiresAt = "token_expires_at";
inline constexpr const char* kUserNickname = "user_nickname";
inline constexpr const char* kUserAvatar = "user_avatar";
inline constexpr const char* kInviteCode = "invite_code";
inline constexpr const char* kSubscriptionEndTime = "subscription_end_time";
inline constexpr const char* kLastConnectedNodeId = "last_connected_node_id";
inline constexpr const char* kLastConnectedNodeJson = "last_connected_node_json";
inline constexpr const char* kConnectOnLaunch = "connect_on_launch";

}  // namespace halvane::ui::settings_keys
