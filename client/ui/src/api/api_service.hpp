#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "models/api_failure.hpp"
#include "models/json.hpp"
#include "app_context.hpp"

namespace halvane::ui {

// The user interface's client of its two back ends: the local control service on `baseUrl` and the
// platform's web API on the web base URL. A plain value: build one, use it, drop it. Every
// operation completes with an ApiResponse or fails with an ApiFailure; a client may be dropped
// while its operations are still running.
class ApiService {
public:
    explicit ApiService(QString baseUrl = QString::fromLatin1(kLocalBaseUrl),
                        AppContext& context = AppContext::current());
    static ApiService adaptive(AppContext& context = AppContext::current());
    static ApiService web(AppContext& context = AppContext::current());

    const QString& baseUrl() const { return baseUrl_; }

    // The local control service.
    QCoro::Task<ApiResult> connect(Json body) const;
    QCoro::Task<ApiResult> disconnect() const;
    QCoro::Task<ApiResult> status() const;
    QCoro::Task<ApiResult> metrics() const;

    // The web API.
    QCoro::Task<ApiResult> webLogin(QString username, QString password) const;
    QCoro::Task<ApiResult> webFetchDefaultGateway() const;
    QCoro::Task<ApiResult> webFetchSubscriptionExpireTime() const;
    QCoro::Task<ApiResult> webCheckUpdate(QString code, QString version) const;
    QCoro::Task<ApiResult> webFetchConnectedGateway(QString nodeId) const;
    QCoro::Task<ApiResult> webReportConnect(Json report) const;
    QCoro::Task<ApiResult> webSsoToken() const;
    QCoro::Task<ApiResult> webFetchGateways() const;
    QCoro::Task<ApiResult> webFetchPageReadById(QString id) const;
    QCoro::Task<ApiResult> webReport(Json report) const;

    // The value of "XX-Device-Type" and of "device" in connect reports.
    static QString _deviceType();
    // The platform code that the update check sends.
    static QString _deviceCode();
    // Every request's base passes through here; on this platform it is unchanged.
    static QString _adaptBase(QString base);

    // Reads an answer whose body is already decoded as text (see the definition for the rules).
    static ApiResult _parseResponse(int statusCode, const QString& reasonPhrase, const QString& text);

private:
    QCoro::Task<ApiResult> _postJson(QString path, std::optional<Json> body, bool web) const;
    QCoro::Task<ApiResult> _getJson(QString path, bool web) const;

    QString baseUrl_;
    AppContext* context_;
};

}  // namespace halvane::ui
