// The main screen's connection flow against the real tandrel on its fixed port. The test program
// runs itself again in a private network namespace with only its loopback up, so that the port is
// its own and no route of the machine is touched.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTcpSocket>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "nuv_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::NuvPageFixture;
using testing::waitUntil;
using namespace std::chrono_literals;

class NuvPageTandrelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        web = new FakeWebApi();
        tandrel = new QProcess();
        tandrel->setProcessChannelMode(QProcess::ForwardedChannels);
        tandrel->start(QStringLiteral(HALVANE_TANDREL), {});
    }

    static void TearDownTestSuite() {
        tandrel->kill();
        tandrel->waitForFinished();
        delete tandrel;
        delete web;
    }

    void SetUp() override {
        ASSERT_TRUE(web->started());
        ASSERT_TRUE(waitUntil([] {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), 18999);
            return probe.waitForConnected(200);
        })) << "tandrel does not listen on 127.0.0.1:18999";
        web->reset();
        page.saveCredentials();
    }

    // tandrel's own view of the run, asked directly.
    static Json serviceStatus() {
        const ApiResult answer = QCoro::waitFor(ApiService().status());
        return answer && answer->data ? *answer->data : Json();
    }

    static NuvPageOptions options(std::chrono::milliseconds pollDelay, std::chrono::milliseconds interval) {
        NuvPageOptions options;
        options.firstPollDelay = pollDelay;
        options.statusInterval = interval;
        return options;
    }

    static FakeWebApi* web;
    static QProcess* tandrel;
    NuvPageFixture page{web->baseUrl(), QString::fromLatin1(kLocalBaseUrl), options(300ms, 500ms)};
};

FakeWebApi* NuvPageTandrelTest::web = nullptr;
QProcess* NuvPageTandrelTest::tandrel = nullptr;

// Without a chosen node the gateway text is empty: tandrel starts a run, which cannot reach a
// gateway and ends by itself; the poll then brings the screen back to "Not Connected".
TEST_F(NuvPageTandrelTest, AConnectThatTheServiceAcceptsIsShownUntilThePollFindsTheRunOver) {
    NuvPageState& state = page.open();
    state._handleNuvAction();
    ASSERT_TRUE(page.waitForStatus(NuvStatus::connected));
    EXPECT_EQ(page.bars, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected")}));
    ASSERT_TRUE(waitUntil([&] { return NuvPageFixture::connectReports(*web).size() == 1; }));
    EXPECT_EQ(NuvPageFixture::connectReports(*web)[0],
              (QJsonObject{{"gateway_id", ""}, {"success", 1}, {"device", "pc"}}));

    ASSERT_TRUE(page.waitForStatus(NuvStatus::disconnected, 20s));
    EXPECT_EQ(serviceStatus().value("state", ""), "disconnected");
    EXPECT_EQ(page.bars.size(), 2);
    EXPECT_EQ(state.lastEngineState(), std::nullopt);
}

TEST_F(NuvPageTandrelTest, DisconnectingARunThatHasEndedShowsDisconnectWithRetry) {
    NuvPageFixture quiet(web->baseUrl(), QString::fromLatin1(kLocalBaseUrl), options(1h, 1h));
    quiet.saveCredentials();
    NuvPageState& state = quiet.open();
    state._handleNuvAction();
    ASSERT_TRUE(quiet.waitForStatus(NuvStatus::connected));
    ASSERT_TRUE(waitUntil([] { return serviceStatus().value("state", "") == "disconnected"; }, 20s));
    quiet.frame.messenger().hideCurrentBar();  // "Connected"

    state._handleNuvAction();
    ASSERT_TRUE(quiet.waitForStatus(NuvStatus::disconnected));
    EXPECT_EQ(quiet.frame.messenger().text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(quiet.frame.messenger().actionLabel(), QStringLiteral("Retry"));
}

}  // namespace
}  // namespace halvane::ui

// Runs the tests inside a network namespace of their own: this program starts itself again under
// `unshare -n` and brings the loopback up there.
int main(int argc, char** argv) {
    if (!std::getenv("HALVANE_PRIVATE_NETNS")) {
        setenv("HALVANE_PRIVATE_NETNS", "1", 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        std::vector<char*> command{const_cast<char*>("unshare"), const_cast<char*>("--net"), const_cast<char*>("--"),
                                   const_cast<char*>(self.c_str())};
        command.insert(command.end(), argv + 1, argv + argc);
        command.push_back(nullptr);
        execvp("unshare", command.data());
        perror("unshare");
        return 1;
    }
    if (std::system("ip link set lo up") != 0) {
        return 1;
    }
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
