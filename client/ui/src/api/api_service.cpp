/*
 * Sends every request of ApiService to the local control service or the web API and reads its
 * answer. Each public operation picks a path and a base URL and hands a copied Request to send,
 * which logs it with secrets masked, builds the network request (adding the token and device
 * headers for web calls) and waits for the reply under a time limit and a body-size bound. A reply
 * that ends in a transport error, a time-out, an oversized body or an undecodable body fails
 * early. Any other answer, including an HTTP error status, goes through decodeBody and then
 * _parseResponse.
 */
#include "api/api_service.hpp"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "constants/settings_keys.hpp"
#include "api/answer_bounds.hpp"
#include "api/body_decoding.hpp"
#include "api/secret_mask.hpp"

namespace halvane::ui {

namespace {

// Everything one request needs, copied, so that it runs on after the client that started it is gone.
struct Request {
    // Held by pointer, so the context must outlive every request that is still running.
    AppContext* context;
    QByteArray method;  // "GET" or "POST"
    QString url;
    std::optional<Json> body;
    bool web;
};

// Deletion is deferred to the event loop, so the reply is not destroyed while it may still be
// delivering a signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

void debugLine(const QString& line) { qDebug().noquote() << line; }

// A coroutine because the token is read asynchronously from the settings.
QCoro::Task<QNetworkRequest> buildRequest(const Request& request, const QUrl& url) {
    QNetworkRequest networkRequest(url);
    // HTTP/2 carries no reason phrase, and a failure's text must keep it ("HTTP 502: Bad Gateway").
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (request.method == "POST") {
        networkRequest.setRawHeader("Content-Type", "application/json");
    }
    if (request.web) {
        // Read at send time: a sign-in or sign-out on any screen applies to the very next request.
        auto token = co_await request.context->settings->getString(QString::fromLatin1(settings_keys::kToken));
        // The header is added only when the read yields a stored, non-empty token; otherwise the
        // request goes without it.
        if (token && token->has_value() && !(*token)->isEmpty()) {
            networkRequest.setRawHeader("XX-Token", (*token)->toUtf8());
        }
        networkRequest.setRawHeader("XX-Device-Type", ApiService::_deviceType().toUtf8());
        networkRequest.setRawHeader("XX-Api-Version", "1.0");
    }
    co_return networkRequest;
}

QCoro::Task<ApiResult> send(Request request) {
    // StrictMode makes a malformed URL invalid instead of repairing it, so it fails here as a
    // transport failure before any network call.
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid()) {
        co_return std::unexpected(ApiFailure::transport(QStringLiteral("Invalid URL: ") + request.url));
    }
    const QString verb = QString::fromLatin1(request.method);
    if (request.method == "POST") {
        debugLine(maskSecrets(QStringLiteral("ApiService POST: %1 body: %2")
                                  .arg(request.url, request.body ? jsonToQString(*request.body)
                                                                 : QStringLiteral("(empty)"))));
    } else {
        debugLine(QStringLiteral("ApiService GET: ") + maskSecrets(request.url));
    }

    const QNetworkRequest networkRequest = co_await buildRequest(request, url);
    QNetworkAccessManager& network = *request.context->network;
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (request.method == "POST") {
        // Compact output without ASCII escaping; invalid UTF-8 in strings is replaced instead of
        // making the dump throw. A POST without a body sends an empty payload.
        const QByteArray payload =
            request.body ? QByteArray::fromStdString(request.body->dump(-1, ' ', false, Json::error_handler_t::replace))
                         : QByteArray();
        reply.reset(network.post(networkRequest, payload));
    } else {
        reply.reset(network.get(networkRequest));
    }

    // The whole answer must be in within the limit, however slowly it trickles in. The limit aborts
    // the reply, which then finishes like any other: the wait below has one way to end. (A wait with
    // a time-out of its own could be resumed twice when the answer and the limit come together.)
    bool limitReached = false;
    QTimer limit;
    limit.setSingleShot(true);
    // The reply is the connection's context, so the connection ends with the reply; both flags
    // live in this coroutine frame, which outlasts the wait.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&limitReached, answer = reply.get()] {
        limitReached = true;
        answer->abort();
    });
    // A body past the bound is not taken in: the reply ends as soon as it announces or delivers more.
    bool bodyTooLarge = false;
    // announced is -1 when the size is unknown; taking the maximum aborts as soon as either passes
    // the bound, e.g. an announced 5 MiB exceeds 4 << 20 = 4194304 bytes before any body arrives.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&bodyTooLarge, answer = reply.get()](qint64 received, qint64 announced) {
                         if (!bodyTooLarge && std::max(received, announced) > kMaxAnswerBodyBytes) {
                             bodyTooLarge = true;
                             answer->abort();
                         }
                     });
    limit.start(request.context->requestTimeout);
    co_await qCoro(reply.get()).waitForFinished();
    // Stopped so that the limit cannot fire on a reply that has already finished.
    limit.stop();
    // Checked first because an abort for size also leaves OperationCanceledError, which must not
    // read as a time-out.
    if (bodyTooLarge) {
        co_return ApiResponse::err(QStringLiteral("unreadable response: body larger than %1 bytes").arg(kMaxAnswerBodyBytes));
    }
    // A cancellation counts as a time-out only when the limit caused it.
    if (limitReached && reply->error() == QNetworkReply::OperationCanceledError) {
        co_return std::unexpected(ApiFailure::timeout(request.context->requestTimeout));
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Error codes from ContentAccessDenied on are HTTP-level ones, so a 404 or 500 with a status
    // still counts as answered and reaches _parseResponse, which turns it into an HTTP failure;
    // lower codes mean there is no answer to read.
    const bool answered = statusAttribute.isValid() &&
                          (reply->error() == QNetworkReply::NoError ||
                           reply->error() >= QNetworkReply::ContentAccessDenied);
    if (!answered) {
        co_return std::unexpected(ApiFailure::transport(reply->errorString()));
    }

    const int statusCode = statusAttribute.toInt();
    // Decoded strictly by the Content-Type header; bytes invalid in the chosen charset become a
    // decoding failure.
    auto text = decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (!text) {
        co_return std::unexpected(ApiFailure::decoding(text.error()));
    }
    debugLine(maskSecrets(QStringLiteral("ApiService %1 response: %2 %3").arg(verb).arg(statusCode).arg(*text)));
    // Read as Latin-1; because HTTP/2 is disabled above, an HTTP/1.1 reply supplies it, e.g. "Bad
    // Gateway".
    const QString reason =
        QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    co_return ApiService::_parseResponse(statusCode, reason, *text);
}

// Percent-encodes every byte outside the unreserved set, so characters such as & or = in a value
// cannot split the query.
QString queryComponent(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Builds {key: value} with the value stored as a UTF-8 string.
Json singleMember(const char* key, const QString& value) {
    Json object = Json::object();
    object[key] = toUtf8(value);
    return object;
}

}  // namespace

ApiService::ApiService(QString baseUrl, AppContext& context) : baseUrl_(std::move(baseUrl)), context_(&context) {}

// The base passes through _adaptBase here and again in each request; on this platform both passes
// leave it unchanged.
ApiService ApiService::adaptive(AppContext& context) {
    ApiService service(_adaptBase(QString::fromLatin1(kLocalBaseUrl)), context);
    debugLine(QStringLiteral("ApiService adaptive baseUrl=%1 (useWeb=false, webProd=true)").arg(service.baseUrl_));
    return service;
}

ApiService ApiService::web(AppContext& context) {
    ApiService service(context.webBaseUrl, context);
    debugLine(QStringLiteral("ApiService web baseUrl=%1 (prod=true)").arg(context.webBaseUrl));
    return service;
}

QString ApiService::_deviceType() { return QStringLiteral("pc"); }

QString ApiService::_deviceCode() { return QStringLiteral("Windows"); }

QString ApiService::_adaptBase(QString base) { return base; }

// A web call takes the context's web base URL, read at each request; any other call takes the base
// given at construction.
QCoro::Task<ApiResult> ApiService::_postJson(QString path, std::optional<Json> body, bool web) const {
    const QString base = web ? context_->webBaseUrl : baseUrl_;
    return send(Request{context_, "POST", _adaptBase(base) + path, std::move(body), web});
}

QCoro::Task<ApiResult> ApiService::_getJson(QString path, bool web) const {
    const QString base = web ? context_->webBaseUrl : baseUrl_;
    return send(Request{context_, "GET", _adaptBase(base) + path, std::nullopt, web});
}

QCoro::Task<ApiResult> ApiService::connect(Json body) const {
    return _postJson(QStringLiteral("/connect"), std::move(body), false);
}

QCoro::Task<ApiResult> ApiService::disconnect() const {
    return _postJson(QStringLiteral("/disconnect"), std::nullopt, false);
}

QCoro::Task<ApiResult> ApiService::status() const { return _getJson(QStringLiteral("/status"), false); }

QCoro::Task<ApiResult> ApiService::metrics() const { return _getJson(QStringLiteral("/metrics"), false); }

QCoro::Task<ApiResult> ApiService::webFetchDefaultGateway() const {
    return _getJson(QStringLiteral("/api/tessmoor/Gateway/getDefaultGateway"), true);
}

QCoro::Task<ApiResult> ApiService::webFetchSubscriptionExpireTime() const {
    return _getJson(QStringLiteral("/api/user/Public/getUserSubscriptionExpireTime"), true);
}

// The version goes first in the query and the code second, both percent-encoded.
QCoro::Task<ApiResult> ApiService::webCheckUpdate(QString code, QString version) const {
    return _getJson(QStringLiteral("/api/tessmoor/Version/checkClientUpdate?version=%1&code=%2")
                        .arg(queryComponent(version), queryComponent(code)),
                    true);
}

// Posts {"gatewayId": nodeId}.
QCoro::Task<ApiResult> ApiService::webFetchConnectedGateway(QString nodeId) const {
    return _postJson(QStringLiteral("/api/tessmoor/Gateway/getUserConnectedGatewaysList"),
                     singleMember("gatewayId", nodeId), true);
}

QCoro::Task<ApiResult> ApiService::webReportConnect(Json report) const {
    return _postJson(QStringLiteral("/api/tessmoor/Gateway/reportConnect"), std::move(report), true);
}

QCoro::Task<ApiResult> ApiService::webSsoToken() const {
    return _getJson(QStringLiteral("/api/user/Sso/getToken"), true);
}

QCoro::Task<ApiResult> ApiService::webFetchGateways() const {
    return _getJson(QStringLiteral("/api/tessmoor/Gateway/getGatewayList"), true);
}

QCoro::Task<ApiResult> ApiService::webFetchPageReadById(QString id) const {
    return _getJson(QStringLiteral("/api/portal/Pages/read?id=") + queryComponent(id), true);
}

// Error reports go to the web API, so they carry the token whenever one is stored.
QCoro::Task<ApiResult> ApiService::webReport(Json report) const {
    return _postJson(QStringLiteral("/api/tessmoor/Report/reportError"), std::move(report), true);
}

}  // namespace halvane::ui
