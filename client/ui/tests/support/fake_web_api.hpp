#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace halvane::ui::testing {

// The independent fake of the web API (tests/peers/fake_web_api.py), run as a child process with a
// certificate from a certificate authority made for this test, which the process's default TLS
// configuration then trusts.
class FakeWebApi {
public:
    struct Request {
        QString method;
        QString path;  // with the query
        QJsonArray headers;
        QString body;

        // The value of a header (case-insensitive name), or a null string when it was not sent.
        QString header(const QString& name) const;
    };

    // On a free loopback port with a certificate for "localhost" and 127.0.0.1, or on the given
    // port with a certificate for the given host name too.
    explicit FakeWebApi(int port = 0, const QString& hostName = QStringLiteral("localhost"));
    ~FakeWebApi();

    bool started() const { return port_ > 0; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

    QList<Request> requests() const;
    void reset() const;
    // One of the failure shapes of the fake, for every endpoint or one path; an empty shape ends it.
    void setFailure(const QString& shape, const QString& path = {}) const;
    // The gateway list as a page object at "data"."data" ("paged", the default) or at "data" ("plain").
    void setGatewayListForm(const QString& form) const;
    // Answers `path` with exactly this from now on.
    void setAnswer(const QString& path, int status, const QString& contentType, const QByteArray& body) const;
    // Requests to `path` are recorded at once and answered only once the hold ends (an empty path,
    // another hold or a reset), after 30 seconds at the latest.
    void holdAnswers(const QString& path) const;

private:
    QByteArray control(const QByteArray& method, const QString& path, const QJsonObject& body = {}) const;

    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

// A suite whose tests share one fake web API (starting it, certificates included, takes a moment);
// each test starts with a fake that has recorded nothing.
class FakeWebApiSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fake = new FakeWebApi(); }
    static void TearDownTestSuite() {
        delete fake;
        fake = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(fake->started());
        fake->reset();
    }

    static inline FakeWebApi* fake = nullptr;
};

}  // namespace halvane::ui::testing
