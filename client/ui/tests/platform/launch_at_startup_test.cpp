/*
 * Checks that an autostart entry exists only after it is enabled. Once enabled, it is a
 * `<name>.desktop` file in the given folder whose Exec line holds the quoted and escaped path.
 * Disabling removes it and also succeeds when it is already off, and a path holding a control
 * character is refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qt_printing.hpp"
#include "platform/launch_at_startup.hpp"

namespace halvane::ui {
namespace {

TEST(LaunchAtStartup, PreparingWritesNothing) {
    QTemporaryDir folder;
    // Only constructing the entry must not create the autostart folder; it appears only when
    // `enable()` writes a file.
    LaunchAtStartup entry(QStringLiteral("halvane"), QStringLiteral("/opt/halvane/halvane"), folder.path() + "/autostart");
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(QDir(folder.path() + "/autostart").exists());
}

TEST(LaunchAtStartup, EnableWritesAnAutostartEntryAndDisableRemovesIt) {
    QTemporaryDir folder;
    // The path mixes a space, a percent sign, double quotes and a dollar sign, so every escaping
    // rule shows in the written Exec line.
    LaunchAtStartup entry(QStringLiteral("halvane"), QStringLiteral("/opt/my apps/50%/\"h\"$x"), folder.path());
    ASSERT_TRUE(entry.enable());
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(entry.entryPath(), folder.path() + QStringLiteral("/halvane.desktop"));
    QFile file(entry.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path is wrapped in quotes, `%` becomes `%%`, and each `"` and `$` gets two backslashes
    // before it.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=halvane\n"
                             "Exec=\"/opt/my apps/50%%/\\\\\"h\\\\\"\\\\$x\"\nX-GNOME-Autostart-enabled=true\n"));
    ASSERT_TRUE(entry.disable());
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.disable());  // already off
}

TEST(LaunchAtStartup, APathWithAControlCharacterIsRefused) {
    QTemporaryDir folder;
    LaunchAtStartup entry(QStringLiteral("halvane"), QStringLiteral("/opt/a\nb"), folder.path());
    EXPECT_FALSE(entry.enable());
    EXPECT_FALSE(entry.isEnabled());
}

}  // namespace
}  // namespace halvane::ui
