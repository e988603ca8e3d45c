#pragma once

#include <QString>

namespace halvane::ui {

// The release of the operating system for error reports: VERSION_ID of the os-release file,
// trimmed; when that cannot be read, the kernel's name and version instead.
QString releaseId(const QString& osReleasePath);

}  // namespace halvane::ui
