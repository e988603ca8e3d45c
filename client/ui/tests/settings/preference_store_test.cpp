// The preference file: a file that does not hold a JSON object, is too large to read, or could not
// be written back within the bound, is kept aside and a fresh one started, so that settings stick
// again; no write makes it too large, nor builds much more text than it may hold.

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

constexpr qsizetype kFileBound = 1 << 20;

// A file of about 1,048,000 bytes written compactly by another program: half a million numbers 500
// arrays deep. It loads (its compact form fits, its depth is under the bound), but indented every
// number takes a line of 1,000 spaces, 500 MB in all.
QByteArray deeplyNestedFile() {
    constexpr int kDepth = 500;
    constexpr qsizetype kTarget = 1'048'059;
    const QByteArray head = "{\"username\":\"user@example.com\",\"history\":" + QByteArray(kDepth, '[');
    const QByteArray tail = "0" + QByteArray(kDepth, ']') + "}";
    return head + QByteArray("0,").repeated((kTarget - head.size() - tail.size()) / 2) + tail;
}

TEST(PreferenceStore, AFileThatIsNoJsonObjectIsKeptAsideAndStartedAfresh) {
    const QByteArray tooLarge = "{\"user_nickname\": \"" + QByteArray(kFileBound, 'n') + "\"}";
    // Well within the size bound, but writing it back out would recurse 100,000 levels deep.
    const QByteArray tooDeep = "{\"user_nickname\": " + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}";
    // Within the size bound, but written back even compactly each 1e5 takes 100000.0.
    const QByteArray growsOnceWritten = "{\"history\":[" + QByteArray("1e5,").repeated(250'000) + "0]}";
    for (const QByteArray& broken : {QByteArray("[\"app_locale\",\"zh\"]"), QByteArray("{\"app_locale\": \"zh\""),
                                     QByteArray("\"zh\""), QByteArray("\x00\x01garbage", 9), tooLarge, tooDeep,
                                     growsOnceWritten}) {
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
        const std::string shown = broken.left(40).toStdString();
        const auto before = store.read(QStringLiteral("app_locale"));
        ASSERT_TRUE(before.has_value()) << shown;
        EXPECT_FALSE(before->has_value()) << shown;
        ASSERT_TRUE(store.write(QStringLiteral("app_locale"), "en")) << shown;
        EXPECT_TRUE(store.write(QStringLiteral("connect_on_launch"), true)) << shown;
        EXPECT_EQ(store.read(QStringLiteral("app_locale")).value(), std::optional<Json>("en")) << shown;

        // The broken file stays beside the fresh one, unchanged, and one warning names it.
        const QStringList kept =
            QDir(folder.path()).entryList({QStringLiteral("preferences.json.*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << shown;
        EXPECT_EQ(contentOf(folder.filePath(kept[0])), broken);
        ASSERT_EQ(console.warnings().size(), 1) << console.warnings().join('\n').left(200).toStdString();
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

TEST(PreferenceStore, AWriteThatWouldMakeTheFileTooLargeIsRefusedAndTheRestStaysUsable) {
    struct Case {
        const char* name;
        QByteArray file;  // what the file holds before the first write, when there is one
        qsizetype valueSize;
        bool stored;
    };
    // Written compactly by another program: 600 kB, and 2 MB once indented.
    const QByteArray compact = "{\"history\":[" + QByteArray("0,").repeated(300'000) + "0]}";
    // The file around the value takes a few dozen bytes.
    const std::vector<Case> cases{
        {"small", {}, 16, true},
        {"just under the bound", {}, kFileBound - 100, true},
        {"over the bound", {}, kFileBound + 1, false},
        {"beside a compact file that passes the bound once indented", compact, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.json"));
        if (!c.file.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        PreferenceStore store(path);
        ASSERT_TRUE(store.write(QStringLiteral("app_locale"), "zh"));
        const QByteArray before = contentOf(path);

        const std::string value(static_cast<std::size_t>(c.valueSize), 'e');
        const auto written = store.write(QStringLiteral("subscription_end_time"), value);
        ASSERT_EQ(written.has_value(), c.stored);
        if (!c.stored) {
            EXPECT_TRUE(written.error().contains(QStringLiteral("larger than"))) << written.error().toStdString();
            EXPECT_EQ(contentOf(path), before);
        }
        EXPECT_EQ(store.read(QStringLiteral("subscription_end_time")).value(),
                  c.stored ? std::optional<Json>(value) : std::nullopt);

        // Every other key still reads and writes, and the file stays within what a read accepts.
        EXPECT_EQ(store.read(QStringLiteral("app_locale")).value(), std::optional<Json>("zh"));
        EXPECT_TRUE(store.remove(QStringLiteral("app_locale")));
        EXPECT_TRUE(store.write(QStringLiteral("username"), "user@example.com"));
        EXPECT_EQ(PreferenceStore(path).read(QStringLiteral("username")).value(), std::optional<Json>("user@example.com"));
    }
}

TEST(PreferenceStore, ADeeplyNestedFileThatFitsOnlyCompactlyTakesWritesAndKeepsEveryKey) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    const QByteArray original = deeplyNestedFile();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    testing::DebugLineCapture console;
    PreferenceStore store(path);

    ASSERT_TRUE(store.write(QStringLiteral("app_locale"), "en"));
    ASSERT_TRUE(store.write(QStringLiteral("connect_on_launch"), true));

    Json expected = Json::parse(original.constData());
    expected["app_locale"] = "en";
    expected["connect_on_launch"] = true;
    EXPECT_EQ(contentOf(path).toStdString(), expected.dump());
    PreferenceStore reopened(path);
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(reopened.read(QString::fromStdString(key)).value(), std::optional<Json>(value)) << key;
    }
    EXPECT_TRUE(console.warnings().isEmpty()) << console.warnings().join('\n').left(200).toStdString();
}

TEST(PreferenceStore, TheFileIsIndentedWhenThatFitsElseCompactAndNoMoreTextIsBuiltThanTheBound) {
    // What the serialiser hands over in one piece: a line's indentation (two spaces a level) or a
    // run of an escaped text.
    constexpr std::size_t kLargestPiece = 4096;
    const Json small = {{"app_locale", "zh"}, {"connect_on_launch", true}};
    Json deep = Json::parse(deeplyNestedFile().constData());
    deep["app_locale"] = "zh";
    Json deepPastTheBound = deep;
    deepPastTheBound["subscription_end_time"] = std::string(1000, 'e');
    struct Case {
        const char* name;
        const Json& object;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {"small", small, small.dump(2)},
        {"deeply nested, fits only compactly", deep, deep.dump()},
        {"deeply nested, past the bound even compactly", deepPastTheBound, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedTextBuffer out(kFileBound);
        const bool fits = PreferenceStore::writeFileText(c.object, out);
        ASSERT_EQ(fits, c.text.has_value());
        if (fits) {
            EXPECT_EQ(out.text(), *c.text);
        }
        EXPECT_LE(out.peakBytes(), kFileBound + kLargestPiece);
    }
}

}  // namespace
}  // namespace halvane::ui
