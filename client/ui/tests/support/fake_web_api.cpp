/*
 * Drives an out-of-process fake web API for tests. The constructor runs a Python helper that
 * creates a certificate authority and a server certificate in a temporary folder. It then adds
 * that authority to the process-wide default TLS configuration, starts the fake server with the
 * certificate, and reads the port the server reports. Tests steer and inspect the fake through
 * control, which sends JSON to one of its /__fake/ paths and blocks until the reply arrives; the
 * query and setter methods are thin wrappers over it.
 */
#include "fake_web_api.hpp"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace halvane::ui::testing {

namespace {

void trustCertificateAuthority(const QString& caFile) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changing the default configuration lets new TLS connections that use it accept the fake's
    // certificate, including the ones made in control.
    configuration.addCaCertificates(caFile);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

}  // namespace

QString FakeWebApi::Request::header(const QString& name) const {
    for (const QJsonValue& pair : headers) {
        const QJsonArray nameAndValue = pair.toArray();
        // Each header is stored as a two-element JSON array of name and value; the first
        // case-insensitive name match wins, and a missing header gives an empty string.
        if (nameAndValue.at(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
            return nameAndValue.at(1).toString();
        }
    }
    return {};
}

FakeWebApi::FakeWebApi(int port, const QString& hostName) {
    const QString dir = folder_.path();
    const QStringList makeCertificates{QStringLiteral(HALVANE_TEST_CA), dir, QStringLiteral("--name"),
                                       QStringLiteral("server"), QStringLiteral("--dns"), hostName,
                                       QStringLiteral("--ip"), QStringLiteral("127.0.0.1")};
    QProcess maker;
    maker.setStandardOutputFile(QProcess::nullDevice());
    maker.start(QStringLiteral("python3"), makeCertificates);
    // If creating the certificates fails or takes more than a minute, the server is never started
    // and port_ is never set.
    if (!maker.waitForFinished(60000) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
        return;
    }
    trustCertificateAuthority(dir + QStringLiteral("/ca.pem"));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"), {QStringLiteral(HALVANE_FAKE_WEB_API), QStringLiteral("--cert"),
                                               dir + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                                               dir + QStringLiteral("/server.key"), QStringLiteral("--port"),
                                               QString::number(port)});
    // The first output line must arrive within 20 s and read "PORT <number>"; for example, "PORT
    // 8443" sets port_ to 8443.
    if (!process_.waitForStarted() || !process_.waitForReadyRead(20000)) {
        return;
    }
    const QByteArray line = process_.readLine().trimmed();
    if (line.startsWith("PORT ")) {
        port_ = line.mid(5).toInt();
    }
}

FakeWebApi::~FakeWebApi() {
    // Killing and waiting keeps the fake server from outliving this object.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

QByteArray FakeWebApi::control(const QByteArray& method, const QString& path, const QJsonObject& body) const {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The fake offers h2 but speaks HTTP/1.1 only.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Only GET goes without a body; any other method is sent as a POST carrying the compact JSON
    // body.
    QNetworkReply* reply = method == "GET" ? network.get(request)
                                           : network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Waiting runs the event loop, so other signals may be delivered during a control call.
    QCoro::waitFor(qCoro(reply).waitForFinished());
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

QList<FakeWebApi::Request> FakeWebApi::requests() const {
    QList<Request> requests;
    for (const QJsonValue& entry : QJsonDocument::fromJson(control("GET", QStringLiteral("/__fake/requests"))).array()) {
        const QJsonObject object = entry.toObject();
        requests.append({object[QStringLiteral("method")].toString(), object[QStringLiteral("path")].toString(),
                         object[QStringLiteral("headers")].toArray(), object[QStringLiteral("body")].toString()});
    }
    return requests;
}

void FakeWebApi::reset() const { control("POST", QStringLiteral("/__fake/reset")); }

void FakeWebApi::setFailure(const QString& shape, const QString& path) const {
    // An empty shape is sent as {"shape": null}, and the path key is left out entirely when the
    // path is empty.
    QJsonObject body{{QStringLiteral("shape"), shape.isEmpty() ? QJsonValue() : QJsonValue(shape)}};
    if (!path.isEmpty()) {
        body.insert(QStringLiteral("path"), path);
    }
    control("POST", QStringLiteral("/__fake/failure"), body);
}

void FakeWebApi::setGatewayListForm(const QString& form) const {
    control("POST", QStringLiteral("/__fake/gateway_list"), {{QStringLiteral("form"), form}});
}

void FakeWebApi::setAnswer(const QString& path, int status, const QString& contentType, const QByteArray& body) const {
    control("POST", QStringLiteral("/__fake/answer"),
            {{QStringLiteral("path"), path},
             {QStringLiteral("status"), status},
             {QStringLiteral("content_type"), contentType},
             {QStringLiteral("body"), QString::fromUtf8(body)}});
}

void FakeWebApi::holdAnswers(const QString& path) const {
    // An empty path is sent as JSON null.
    control("POST", QStringLiteral("/__fake/hold"),
            {{QStringLiteral("path"), path.isEmpty() ? QJsonValue() : QJsonValue(path)}});
}

}  // namespace halvane::ui::testing
