// The error reporter and its two hooks, with the reports arriving at the fake web API.

#include <gtest/gtest.h>

#include <QCoreApplication>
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

    // The reports that reached the fake, after waiting (boundedly) for `count` of them.
    QList<QJsonObject> reports(int count) {
        QDeadlineTimer deadline(10000);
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

}  // namespace
}  // namespace halvane::ui
