#include "api/unawaited_api.hpp"

#include <QDebug>

namespace halvane::ui {

namespace {

QCoro::Task<void> runUnawaited(QCoro::Task<ApiResult> operation) {
    const ApiResult result = co_await std::move(operation);
    if (!result) {
        QString text = result.error().toString();
        if (text.isEmpty()) {
            text = QStringLiteral("unknown");
        }
        qDebug().noquote() << QStringLiteral("unawaitedApi error: ") + text;
    }
}

}  // namespace

void unawaitedApi(QCoro::Task<ApiResult> operation) {
    // Dropping the task lets the coroutine finish on its own.
    runUnawaited(std::move(operation));
}

}  // namespace halvane::ui
