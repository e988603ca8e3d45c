#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

namespace halvane::ui::testing {

// A plain HTTP/1.1 server on a free loopback port that answers each path with bytes the test set
// (the whole answer, status line included) and records every request it read. A path without an
// answer gets 404; `silent` makes it read requests and never answer; a delay holds every answer
// back for that long.
class CannedHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    CannedHttpServer();

    QString baseUrl() const;
    void answer(const QByteArray& path, QByteArray rawAnswer) { answers_.insert(path, std::move(rawAnswer)); }
    // An answer with status 200, the given content type and body.
    void answerOk(const QByteArray& path, const QByteArray& contentType, const QByteArray& body);
    void setSilent(bool silent) { silent_ = silent; }
    void setAnswerDelay(std::chrono::milliseconds delay) { answerDelay_ = delay; }

    const QList<Request>& requests() const { return requests_; }
    // How many answers have been written, delayed ones once their delay is over.
    qsizetype answersSent() const { return answersSent_; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QMap<QByteArray, QByteArray> answers_;
    QList<Request> requests_;
    bool silent_ = false;
    std::chrono::milliseconds answerDelay_{0};
    qsizetype answersSent_ = 0;
};

// Builds a complete HTTP/1.1 answer.
QByteArray httpAnswer(int status, const QByteArray& reason, const QByteArray& contentType, const QByteArray& body);

// A PNG picture of one colour, for a server to answer with: its pixels are easy to recognise.
QByteArray plainPng(const QColor& colour);

}  // namespace halvane::ui::testing
