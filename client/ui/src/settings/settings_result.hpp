#pragma once

#include <QString>
#include <expected>

namespace halvane::ui {

// Every operation on the saved settings may fail; the error is a text for the debug line or the
// error reporter.
template <typename T>
using SettingsResult = std::expected<T, QString>;

}  // namespace halvane::ui
