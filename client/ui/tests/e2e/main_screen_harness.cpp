// Drives the real app.so as the desktop host runs it, offscreen, through one whole connection:
// tests/e2e/test_main_screen.py runs it inside the client namespace of a tunnel test, beside the
// real tandrel, with the fake gateway in the gateway namespace. It starts the fake web API on this
// namespace's loopback under the web base URL's host name (which the caller maps to 127.0.0.1) and
// saves the gateway as the last connected node, but no credentials: the power button leads to the
// sign-in screen, where the user signs in with the fake's account by typing into the real fields;
// back on the main screen the power button connects with those credentials.
//
// Settings come from the environment: HALVANE_E2E_GATEWAY ("address:port"), HALVANE_E2E_USERNAME,
// HALVANE_E2E_PASSWORD (the account of the fake web API, which the gateway accepts too),
// HALVANE_E2E_PING (an address behind the tunnel). Before it waits for the
// engine to end a connection by itself it writes "WAITING FOR GATEWAY DISCONNECT" and reads one
// line from standard input, which the caller writes once the gateway has ended the tunnel.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <iostream>

#include "constants/build_settings.hpp"
#include "constants/settings_keys.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "loaded_app.hpp"
#include "models/nuv_node.hpp"
#include "qt_printing.hpp"
#include "settings/keychain_credential_store.hpp"
#include "settings/saved_settings.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::LoadedApp;
using testing::waitUntil;
using namespace std::chrono_literals;

const QString kCompany = QStringLiteral("HalvaneE2E");

QString setting(const char* name) { return qEnvironmentVariable(name); }

SavedSettings savedSettings() {
    return SavedSettings(PreferenceStore(PreferenceStore::defaultFilePath(kCompany, QStringLiteral("halvane"))),
                         std::make_unique<KeychainCredentialStore>(kCompany + QStringLiteral("/halvane")));
}

// What a user who connected to this gateway before and has signed out since has saved.
void saveSignedOutUser(const NuvNode& lastNode) {
    SavedSettings settings = savedSettings();
    using namespace settings_keys;
    ASSERT_TRUE(QCoro::waitFor(settings.setBool(QString::fromLatin1(kConnectOnLaunch), true)));
    ASSERT_TRUE(QCoro::waitFor(
        settings.setString(QString::fromLatin1(kLastConnectedNodeJson), jsonToQString(lastNode.toJson()))));
}

QList<QJsonObject> connectReports(const FakeWebApi& web) {
    QList<QJsonObject> reports;
    for (const FakeWebApi::Request& request : web.requests()) {
        if (request.path == QLatin1String("/api/tessmoor/Gateway/reportConnect")) {
            reports.append(QJsonDocument::fromJson(request.body.toUtf8()).object());
        }
    }
    return reports;
}

TEST(MainScreenEndToEnd, ThePowerButtonCarriesATunnelAndTheScreenFollowsTheEngine) {
    const QUrl webBase(QString::fromLatin1(kWebBaseUrl));
    FakeWebApi web(webBase.port(443), webBase.host());
    ASSERT_TRUE(web.started()) << "the fake web API did not start on port " << webBase.port(443);

    NuvNode gateway;
    gateway.id = QStringLiteral("e2e-1");
    gateway.title = QStringLiteral("Test gateway");
    gateway.detail = setting("HALVANE_E2E_GATEWAY");
    saveSignedOutUser(gateway);

    LoadedApp app(QStringLiteral(HALVANE_APP_SO));
    ASSERT_EQ(app.load(), QString());
    app.engine.setProperty(ui_engine::kVersionProperty,
                           QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("halvane")},
                                       {QStringLiteral("ProductVersion"), QStringLiteral("0.1.0")},
                                       {QStringLiteral("CompanyName"), kCompany}});
    ASSERT_EQ(app.start(), 0);
    ASSERT_TRUE(app.show(QSize(482, 763)));
    auto shown = [&](const char* objectName, const QString& text, std::chrono::milliseconds limit) {
        return waitUntil([&] { return app.shownText(QString::fromLatin1(objectName)) == text; }, limit);
    };
    auto location = [&] { return app.appState()->property("router").value<QObject*>()->property("location").toString(); };

    // Without credentials the power button leads to the sign-in screen.
    ASSERT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("powerButton")) != nullptr; }, 5s));
    ASSERT_TRUE(app.click(QStringLiteral("powerButton")));
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/login"); }, 5s)) << location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("signInButton")) != nullptr; }, 5s));
    ASSERT_TRUE(app.type(QStringLiteral("usernameField"), QStringLiteral(" ") + setting("HALVANE_E2E_USERNAME")));
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), setting("HALVANE_E2E_PASSWORD")));
    ASSERT_TRUE(app.click(QStringLiteral("signInButton")));
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/"); }, 10s))
        << location().toStdString() << " " << app.shownText(QStringLiteral("messageBarText")).toStdString();
    {
        SavedSettings settings = savedSettings();
        using namespace settings_keys;
        auto username = QCoro::waitFor(settings.getString(QString::fromLatin1(kUsername)));
        ASSERT_TRUE(username && *username);
        EXPECT_EQ(**username, setting("HALVANE_E2E_USERNAME"));
    }

    ASSERT_TRUE(shown("selectedNodeTitle", gateway.title, 5s)) << "connect-on-launch did not preselect the node";
    ASSERT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("Not Connected"));

    // Connect, and a ping crosses the tunnel.
    ASSERT_TRUE(app.click(QStringLiteral("powerButton")));
    ASSERT_TRUE(shown("statusText", QStringLiteral("Connected"), 10s));
    QProcess ping;
    ping.setProcessChannelMode(QProcess::MergedChannels);
    // The tunnel comes up shortly after tandrel's answer: a few tries.
    ASSERT_TRUE(waitUntil(
        [&] {
            ping.start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                                                 QStringLiteral("1"), setting("HALVANE_E2E_PING")});
            return ping.waitForFinished(5000) && ping.exitCode() == 0;
        },
        20s))
        << ping.readAll().toStdString();
    // The polls that follow the engine keep it connected.
    EXPECT_FALSE(shown("statusText", QStringLiteral("Not Connected"), 3s));
    EXPECT_FALSE(app.shownText(QStringLiteral("messageBarText")).endsWith(QLatin1String("Failed")));

    // Pressing it again disconnects.
    ASSERT_TRUE(app.click(QStringLiteral("powerButton")));
    ASSERT_TRUE(shown("statusText", QStringLiteral("Not Connected"), 10s));
    EXPECT_EQ(app.shownText(QStringLiteral("powerButton")), QStringLiteral("Connect"));

    // A second connect, which the gateway ends: the poll brings the screen back by itself.
    ASSERT_TRUE(app.click(QStringLiteral("powerButton")));
    ASSERT_TRUE(shown("statusText", QStringLiteral("Connected"), 10s));
    std::cout << "WAITING FOR GATEWAY DISCONNECT" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    EXPECT_TRUE(shown("statusText", QStringLiteral("Not Connected"), 15s)) << "the poll did not follow the engine";

    ASSERT_TRUE(waitUntil([&] { return connectReports(web).size() == 2; }, 5s));
    const QJsonObject success{{"gateway_id", "e2e-1"}, {"success", 1}, {"device", "pc"}};
    EXPECT_EQ(connectReports(web), (QList<QJsonObject>{success, success}));
}

}  // namespace
}  // namespace halvane::ui

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
