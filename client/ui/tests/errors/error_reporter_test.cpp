// The error reporter and its two hooks, with the reports arriving at the fake web API.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSysInfo>

#include "debug_lines.hpp"
#include "fake_web_api.hpp"
#include "test_context.hpp"
#include "errors/error_reporter.hpp"
#include "settings/credential_store.hpp"

namespace halvane::ui {
namespace {

class ErrorReporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fake = new testing::FakeWebApi(); }
    static void TearDownTestSuite() { delete fake; }

    void SetUp() override {
        ASSERT_TRUE(fake->started());
        fake->reset();
    }

    void writeOsRelease(const QByteArray& content) {
        QFile file(test.context().osReleasePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The reports that reached the fake, after waiting (at most `limitMs`) for `count` of them.
    QList<QJsonObject> reports(int count, int limitMs = 10000) {
        QDeadlineTimer deadline(limitMs);
        QList<QJsonObject> found;
        while (!deadline.hasExpired()) {
            found.clear();
            for (const auto& request : fake->requests()) {
                if (request.path == QStringLiteral("/api/tessmoor/Report/reportError")) {
                    found.append(QJsonDocument::fromJson(request.body.toUtf8()).object());
                }
            }
            if (found.size() >= count) {
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return found;
    }

    static testing::FakeWebApi* fake;
    testing::TestContext test{fake->baseUrl()};
};

testing::FakeWebApi* ErrorReporterTest::fake = nullptr;

TEST_F(ErrorReporterTest, ReportCarriesVersionPlatformAndReleaseId) {
    writeOsRelease("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\" 12 \"\nID=debian\n");
    QCoro::waitFor(reportError(QStringLiteral("Bad state: boom")));
    const auto sent = reports(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QJsonDocument(sent[0]).toJson(QJsonDocument::Compact),
              R"({"client_version":"0.1.0","device":"12","message":"Bad state: boom","os":"TargetPlatform.windows"})");
    // Members in the documented order on the wire.
    EXPECT_TRUE(fake->requests().back().body.startsWith(QStringLiteral(R"({"message":"Bad state: boom","client_version")")));
}

TEST_F(ErrorReporterTest, WithoutReleaseIdTheKernelVersionIsSent) {
    QCoro::waitFor(reportError(QStringLiteral("x")));
    const auto sent = reports(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][QStringLiteral("device")].toString(), QSysInfo::kernelType() + ' ' + QSysInfo::kernelVersion());
}

TEST_F(ErrorReporterTest, AFailedReportIsDroppedAndNeverRetried) {
    fake->setFailure(QStringLiteral("status502"));
    testing::DebugLineCapture debug;
    QCoro::waitFor(reportError(QStringLiteral("x")));
    EXPECT_EQ(reports(1).size(), 1);
    EXPECT_TRUE(debug.warnings().isEmpty());
}

// A credential store whose reads never end.
class StuckCredentialStore final : public CredentialStore {
public:
    QCoro::Task<SettingsResult<std::optional<QString>>> read(QString) override {
        co_await QCoro::sleepFor(std::chrono::hours(24));
        co_return std::nullopt;
    }
    QCoro::Task<SettingsResult<void>> write(QString, QString) override { co_return SettingsResult<void>{}; }
    QCoro::Task<SettingsResult<void>> remove(QString) override { co_return SettingsResult<void>{}; }
};

TEST_F(ErrorReporterTest, BeforeAnExitTheReportIsAwaitedUpToItsLimit) {
    // A report that can go has gone when the wait ends.
    reportErrorBeforeExit(QStringLiteral("sent"), std::chrono::minutes(1));
    EXPECT_EQ(fake->requests().size(), 1);

    // One stuck on its token ends the wait at the limit.
    testing::TestContext stuck(fake->baseUrl(), std::make_unique<StuckCredentialStore>());
    reportErrorBeforeExit(QStringLiteral("stuck"), std::chrono::milliseconds(100));
    EXPECT_EQ(fake->requests().size(), 1);
}

TEST_F(ErrorReporterTest, HooksReportScreenErrorsAndUncaughtErrors) {
    QQmlEngine engine;
    registerGlobalErrorHandler(engine);
    testing::DebugLineCapture console;

    // A screen whose build throws.
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { Component.onCompleted: { throw new Error(\"screen broke\") } }",
                      QUrl(QStringLiteral("file:///BrokenScreen.qml")));
    std::unique_ptr<QObject> screen(component.create());
    auto sent = reports(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0][QStringLiteral("message")].toString().contains(QStringLiteral("screen broke")));
    EXPECT_EQ(sent[0][QStringLiteral("os")].toString(), QStringLiteral("TargetPlatform.windows"));
    // The engine still writes the error to the console.
    ASSERT_EQ(console.warnings().size(), 1);
    EXPECT_TRUE(console.warnings()[0].contains(QStringLiteral("screen broke")));

    // Asynchronous work that nobody caught: reported, and nothing further.
    handleUncaughtError(QStringLiteral("late failure"));
    sent = reports(2);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1][QStringLiteral("message")].toString(), QStringLiteral("late failure"));
    EXPECT_EQ(console.warnings().size(), 1);
}

TEST_F(ErrorReporterTest, OnlyErrorsThatBreakAScreenAreReported) {
    QQmlEngine engine;
    registerGlobalErrorHandler(engine);
    testing::DebugLineCapture console;
    struct Case {
        const char* name;
        const char* qml;
        bool reported;
    };
    for (const Case& c : {
             // A picture that cannot be loaded or a binding loop leaves the screen standing.
             Case{"flag", "import QtQuick\nItem { Image { source: \"file:///nonexistent/flag.png\" } }", false},
             Case{"loop", "import QtQuick\nItem { width: height; height: width + 1 }", false},
             Case{"binding", "import QtQuick\nItem { property int size: missingObject.size }", true},
             Case{"page", "import QtQuick\nimport QtQuick.Controls\nStackView { Component.onCompleted: "
                          "push(\"file:///nonexistent/Page.qml\") }", true},
         }) {
        fake->reset();
        QQmlComponent component(&engine);
        component.setData(c.qml, QUrl(QStringLiteral("file:///%1.qml").arg(QLatin1String(c.name))));
        std::unique_ptr<QObject> screen(component.create());
        ASSERT_TRUE(screen) << c.name << component.errorString().toStdString();
        // Waits for one report; where none may come, only a short while.
        EXPECT_EQ(reports(1, c.reported ? 10000 : 1500).size(), c.reported ? 1 : 0) << c.name;
        // The engine still writes every one of them to the console.
        EXPECT_TRUE(console.warnings().join('\n').contains(QStringLiteral("file:///%1.qml").arg(QLatin1String(c.name))))
            << c.name;
    }
}

}  // namespace
}  // namespace halvane::ui
