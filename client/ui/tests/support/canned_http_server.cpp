/*
 * Serves canned HTTP answers over loopback TCP for tests. The constructor listens on a free local
 * port and connects each accepted socket's readyRead to serve. serve accumulates bytes until the
 * head and the Content-Length body are complete, records the request, and looks up the raw answer
 * stored for the URL path alone, ignoring any query. That answer is written after the configured
 * delay, then the connection is closed and the sent count rises.
 */
#include "canned_http_server.hpp"

#include <QBuffer>
#include <QImage>
#include <QTimer>
#include <QUrl>

namespace halvane::ui::testing {

QByteArray httpAnswer(int status, const QByteArray& reason, const QByteArray& contentType, const QByteArray& body) {
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!contentType.isEmpty()) {
        answer += "Content-Type: " + contentType + "\r\n";
    }
    // Content-Length comes from the body, so "no such path" gives Content-Length: 12.
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return answer;
}

QByteArray plainPng(const QColor& colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray CannedHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool CannedHttpServer::Request::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

CannedHttpServer::CannedHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Parenting each socket to the server ties the socket's lifetime to the server object.
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString CannedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void CannedHttpServer::answerOk(const QByteArray& path, const QByteArray& contentType, const QByteArray& body) {
    answer(path, httpAnswer(200, "OK", contentType, body));
}

void CannedHttpServer::serve(QTcpSocket* socket) {
    // Bytes from earlier readyRead signals are kept in a property on the socket itself, so a
    // request split across several reads is parsed only once it is whole.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
    }
    // A missing or unparsable Content-Length gives 0, so such a request is taken as having an
    // empty body.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffered.size() - headEnd - 4 < length) {
        return;
    }
    request.body = buffered.mid(headEnd + 4, length);
    socket->setProperty("buffered", QByteArray());
    requests_.append(request);
    if (silent_) {
        return;
    }
    const QByteArray path = QUrl::fromEncoded(request.target).path().toUtf8();
    const QByteArray answer = answers_.value(path, httpAnswer(404, "Not Found", "text/plain", "no such path"));
    // With the socket as the timer's context, the answer is dropped if the socket is destroyed
    // before the delay ends.
    QTimer::singleShot(answerDelay_, socket, [this, socket, answer] {
        socket->write(answer);
        socket->disconnectFromHost();
        ++answersSent_;
    });
}

}  // namespace halvane::ui::testing
