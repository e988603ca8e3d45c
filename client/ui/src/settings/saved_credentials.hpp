#pragma once

#include <QCoroTask>

#include "settings/saved_settings.hpp"

namespace halvane::ui {

// True when the saved user name, trimmed, and the saved password are both non-empty.
QCoro::Task<SettingsResult<bool>> hasSavedCredentials(SavedSettings& settings);

}  // namespace halvane::ui
