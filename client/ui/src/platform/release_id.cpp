/*
 * Reports the OS release as the VERSION_ID value from an os-release file. When the file cannot be
 * opened or holds no non-empty VERSION_ID, it falls back to the kernel type and version.
 */
#include "platform/release_id.hpp"

#include <QFile>
#include <QSysInfo>

namespace halvane::ui {

namespace {

// At most 64 KiB is read, so an oversized file cannot flood memory.
constexpr qint64 kMaxOsReleaseBytes = 64 * 1024;

// Only a matching pair of surrounding quotes is removed: "  \"1.2\" " gives 1.2, while "\"1.2'" is
// kept as it stands.
QString unquoted(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value.trimmed();
}

}  // namespace

QString releaseId(const QString& osReleasePath) {
    QFile file(osReleasePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QString content = QString::fromUtf8(file.read(kMaxOsReleaseBytes));
        for (const QString& line : content.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("VERSION_ID="))) {
                // sizeof counts the terminating NUL, so subtracting one gives the prefix length,
                // 11.
                const QString value = unquoted(line.mid(int(sizeof("VERSION_ID=")) - 1));
                // An empty value does not end the scan: a later VERSION_ID line can still supply
                // one.
                if (!value.isEmpty()) {
                    return value;
                }
            }
        }
    }
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

}  // namespace halvane::ui
