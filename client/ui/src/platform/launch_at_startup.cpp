/*
 * Manages start-at-logon as an XDG autostart desktop entry named after the app. enable checks and
 * escapes the program path into an Exec value, creates the folder, and writes the entry through
 * QSaveFile. disable removes the entry if it exists, and isEnabled only checks that the file
 * exists.
 */
#include "platform/launch_at_startup.hpp"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace halvane::ui {

namespace {

// The program's path as one quoted argument of an Exec line, then escaped as a desktop-entry string.
std::expected<QString, QString> execValue(const QString& path) {
    // Two layers of escaping: first as a quoted Exec argument, then as a desktop-entry string. For
    // example, /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b".
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        // Control characters and DEL cannot be quoted in an Exec line, so the path is refused
        // rather than escaped.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return std::unexpected(QStringLiteral("the program path holds a control character"));
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Doubling % keeps characters of the path from being read as field codes such as %f.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // This runs last so that the backslashes added while quoting are doubled as well.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

}  // namespace

LaunchAtStartup::LaunchAtStartup(QString appName, QString executablePath, QString autostartFolder)
    : appName_(std::move(appName)),
      executablePath_(std::move(executablePath)),
      autostartFolder_(autostartFolder.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                                 QStringLiteral("/autostart")
                           : std::move(autostartFolder)) {}

QString LaunchAtStartup::entryPath() const {
    return autostartFolder_ + QLatin1Char('/') + appName_ + QStringLiteral(".desktop");
}

SettingsResult<void> LaunchAtStartup::enable() const {
    auto exec = execValue(executablePath_);
    if (!exec) {
        return std::unexpected(exec.error());
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(autostartFolder_)) {
        return std::unexpected(QStringLiteral("cannot create %1").arg(autostartFolder_));
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry as it was.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return std::unexpected(file.errorString());
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=%1\n"
                              "Exec=%2\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(appName_, *exec);
    file.write(entry.toUtf8());
    if (!file.commit()) {
        return std::unexpected(file.errorString());
    }
    return {};
}

SettingsResult<void> LaunchAtStartup::disable() const {
    QFile file(entryPath());
    // Disabling when no entry exists counts as success.
    if (file.exists() && !file.remove()) {
        return std::unexpected(file.errorString());
    }
    return {};
}

// The entry's contents are not read: any file at that path counts as enabled.
bool LaunchAtStartup::isEnabled() const { return QFile::exists(entryPath()); }

}  // namespace halvane::ui
