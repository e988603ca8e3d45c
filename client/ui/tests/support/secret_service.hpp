#pragma once

#include <QJsonObject>
#include <QStringList>

namespace halvane::ui::testing {

// Every secret value held by the Secret Service's default collection on the session bus, read over
// D-Bus without qtkeychain (see run_with_keyring.sh for the private service tests run with).
QStringList secretsInTheStore();

// The preference file's object, or an empty one when there is no such file.
QJsonObject preferenceFile(const QString& path);

}  // namespace halvane::ui::testing
