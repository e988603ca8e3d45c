// The preference file: a file that does not hold a JSON object is kept aside and a fresh one
// started, so that settings stick again.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "debug_lines.hpp"
#include "qt_printing.hpp"
#include "settings/preference_store.hpp"

namespace halvane::ui {
namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PreferenceStore, AFileThatIsNoJsonObjectIsKeptAsideAndStartedAfresh) {
    for (const QByteArray& broken : {QByteArray("[\"app_locale\",\"zh\"]"), QByteArray("{\"app_locale\": \"zh\""),
                                     QByteArray("\"zh\""), QByteArray("\x00\x01garbage", 9)}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.json"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        PreferenceStore store(path);
        testing::DebugLineCapture console;

        // Reads find nothing, and the first write sticks.
        const auto before = store.read(QStringLiteral("app_locale"));
        ASSERT_TRUE(before.has_value()) << broken.toStdString();
        EXPECT_FALSE(before->has_value()) << broken.toStdString();
        ASSERT_TRUE(store.write(QStringLiteral("app_locale"), "en")) << broken.toStdString();
        EXPECT_TRUE(store.write(QStringLiteral("connect_on_launch"), true)) << broken.toStdString();
        EXPECT_EQ(store.read(QStringLiteral("app_locale")).value(), std::optional<Json>("en")) << broken.toStdString();

        // The broken file stays beside the fresh one, unchanged, and one warning names it.
        const QStringList kept =
            QDir(folder.path()).entryList({QStringLiteral("preferences.json.*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << broken.toStdString();
        EXPECT_EQ(contentOf(folder.filePath(kept[0])), broken);
        ASSERT_EQ(console.warnings().size(), 1) << console.warnings().join('\n').toStdString();
        EXPECT_TRUE(console.warnings()[0].contains(kept[0])) << console.warnings()[0].toStdString();
    }
}

TEST(PreferenceStore, AnEmptyFileIsAnEmptyStoreAndNothingIsMoved) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(" \n");
    }
    testing::DebugLineCapture console;
    PreferenceStore store(path);
    EXPECT_FALSE(store.read(QStringLiteral("app_locale")).value().has_value());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
    EXPECT_TRUE(console.warnings().isEmpty());
}

}  // namespace
}  // namespace halvane::ui
