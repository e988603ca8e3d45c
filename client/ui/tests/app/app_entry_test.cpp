// app.so as the desktop host runs it: loaded with QLibrary, its entry point called with the host's
// engine, hidden window, plug-ins and version block.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "debug_lines.hpp"
#include "fake_plugins.hpp"
#include "halvane_ui_engine.h"
#include "qt_printing.hpp"

namespace {

using halvane::ui_engine::EntryContext;

QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    if (root->objectName() == objectName && root->isVisible()) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

class AppEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        entry = reinterpret_cast<HalvaneAppEntry>(library.resolve(halvane::ui_engine::kEntrySymbol));
        ASSERT_NE(entry, nullptr);
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dataHome.path() + QStringLiteral("/config")).toUtf8());
        engine.setProperty(halvane::ui_engine::kVersionProperty,
                           QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("halvane")},
                                       {QStringLiteral("ProductVersion"), QStringLiteral("0.1.0")},
                                       {QStringLiteral("CompanyName"), QStringLiteral("TestCompany")}});
    }

    int start(int abiVersion = halvane::ui_engine::kAbiVersion) {
        const char* arguments[] = {"--flag", "two words"};
        const EntryContext context{abiVersion, &engine, &window, 2, arguments};
        const int result = entry(&context);
        settle();
        return result;
    }

    void addPlugins() {
        engine.setProperty(halvane::ui_engine::kWindowPlugin, QVariant::fromValue<QObject*>(&windowPlugin));
        engine.setProperty(halvane::ui_engine::kScreenPlugin, QVariant::fromValue<QObject*>(&screenPlugin));
    }

    QString shownText(const char* objectName) {
        QQuickItem* label = findItem(window.contentItem(), QString::fromLatin1(objectName));
        return label ? label->property("text").toString() : QString();
    }

    QObject* appState() {
        const QList<QQuickItem*> roots = window.contentItem()->childItems();
        return roots.isEmpty() ? nullptr
                               : QQmlEngine::contextForObject(roots.first())->contextProperty("appState").value<QObject*>();
    }

    void go(const QString& location) {
        QObject* router = appState()->property("router").value<QObject*>();
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, location));
        settle();
    }

    QLibrary library{QStringLiteral(HALVANE_APP_SO)};
    HalvaneAppEntry entry = nullptr;
    QTemporaryDir dataHome;
    halvane::ui::testing::FakeWindowPlugin windowPlugin;
    halvane::ui::testing::FakeScreenPlugin screenPlugin;
    QQuickWindow window;
    QQmlEngine engine;  // destroyed first, with everything the user interface built on it
};

TEST_F(AppEntryTest, StartsTheFrameAtHomeAndRoutes) {
    addPlugins();
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(windowPlugin.calls.value(0), QStringLiteral("ensureInitialized()"));
    EXPECT_TRUE(windowPlugin.calls.contains(QStringLiteral("setMinimumSize(315, 500)")));
    EXPECT_TRUE(windowPlugin.calls.contains(QStringLiteral("show()")));
    ASSERT_NE(appState(), nullptr);
    EXPECT_EQ(shownText("routeLabel"), QStringLiteral("/"));

    go(QStringLiteral("/nuv"));
    EXPECT_EQ(shownText("routeLabel"), QStringLiteral("/nuv"));
    go(QStringLiteral("/login"));
    EXPECT_EQ(shownText("routeLabel"), QStringLiteral("/login"));
    go(QStringLiteral("/nowhere"));
    EXPECT_EQ(shownText("notFoundLabel"), QStringLiteral("Page not found: no routes for location: /nowhere"));
    // Start-at-logon is only prepared.
    EXPECT_FALSE(QDir(dataHome.path() + QStringLiteral("/config/autostart")).exists());
}

TEST_F(AppEntryTest, RestoresTheSavedLanguageFromThePreferenceFolder) {
    const QString folder = dataHome.path() + QStringLiteral("/TestCompany/halvane");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile preferences(folder + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"app_locale":"zh"})");
    preferences.close();

    ASSERT_EQ(start(), 0);
    EXPECT_EQ(appState()->property("localeName").toString(), QStringLiteral("zh_CN"));
    EXPECT_EQ(appState()->property("strings").toMap().value(QStringLiteral("connect")).toString(), QStringLiteral("连接"));

    QMetaObject::invokeMethod(appState(), "switchLocale", Q_ARG(QString, QStringLiteral("en_US")));
    settle();
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains(R"("app_locale": "en")"));
}

TEST_F(AppEntryTest, StartsWithoutPluginsAfterOneDebugLine) {
    halvane::ui::testing::DebugLineCapture debug;
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("Window manager initialization failed: ")).size(), 1);
    EXPECT_EQ(shownText("routeLabel"), QStringLiteral("/"));
}

TEST_F(AppEntryTest, RefusesAHostOfAnotherContractVersion) {
    EXPECT_EQ(start(halvane::ui_engine::kAbiVersion + 1), 1);
    EXPECT_TRUE(window.contentItem()->childItems().isEmpty());
}

}  // namespace
