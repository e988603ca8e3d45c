/*
 * Implements AppRouter as a stack of integer page ids, taken fresh from nextPageId_ and mirrored
 * to QML through signals. go() drops the whole stack and starts one page at the resolved location,
 * while push() and maybePop() grow and shrink it. closePage() pops the top page, or records a
 * covered one in closeWhenUncovered_ for maybePop to pop later. close() emits pageClosed and
 * resumes any pushForResult coroutine waiting in waiters_ under that id, writing the result into
 * its awaiter first.
 */
#include "router/app_router.hpp"

#include <algorithm>

#include "constants/routes.hpp"

namespace halvane::ui {

QUrl pageUrl(const QString& fileName) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/qml/pages/") + fileName);
}

std::unique_ptr<AppRouter> AppRouter::createRouter() {
    // "/nuv" is built exactly like "/".
    const QUrl mainScreen = pageUrl(QStringLiteral("NuvPage.qml"));
    const QUrl signInScreen = pageUrl(QStringLiteral("LoginPage.qml"));
    std::vector<Route> routes{
        {QString::fromLatin1(routes::kHome), mainScreen},
        {QString::fromLatin1(routes::kLogin), signInScreen},
        {QString::fromLatin1(routes::kNuv), mainScreen},
    };
    // The router starts at "/" with an empty stack, and depth stays 0 until go() or push() runs.
    return std::unique_ptr<AppRouter>(new AppRouter(std::move(routes), QString::fromLatin1(routes::kHome)));
}

AppRouter::AppRouter(std::vector<Route> routes, QString initialLocation)
    : routes_(std::move(routes)), location_(std::move(initialLocation)) {}

AppRouter::~AppRouter() {
    // Each close() erases the first waiter before resuming it, so this loop ends once no waiters
    // remain.
    while (!waiters_.empty()) {
        close(waiters_.begin()->first, QVariant());
    }
}

void AppRouter::close(int pageId, const QVariant& result) {
    emit pageClosed(pageId, result);
    auto waiter = waiters_.find(pageId);
    if (waiter == waiters_.end()) {
        return;
    }
    *waiter->second.result = result;
    const std::coroutine_handle<> coroutine = waiter->second.coroutine;
    waiters_.erase(waiter);
    coroutine.resume();
}

AppRouter::Destination AppRouter::resolve(const QString& location) const {
    // Only the URL's path is matched: "/nuv?tab=2" resolves by "/nuv", while the full location is
    // still handed over as the property.
    const QString path = QUrl(location).path();
    for (const Route& route : routes_) {
        if (route.path == path) {
            return {route.page, {{QStringLiteral("location"), location}}};
        }
    }
    return {pageUrl(QStringLiteral("NotFoundPage.qml")),
            {{QStringLiteral("location"), location},
             {QStringLiteral("errorText"), QStringLiteral("no routes for location: ") + location}}};
}

void AppRouter::closeAll() {
    // Pages dropped with the stack are closed without a result. A waiting screen may act at once,
    // so the stack is already empty while they are told.
    const std::vector<int> closing = std::exchange(stack_, {});
    closeWhenUncovered_.clear();
    for (auto id = closing.rbegin(); id != closing.rend(); ++id) {
        close(*id, QVariant());
    }
}

void AppRouter::go(const QString& location) {
    closeAll();
    // The new page gets a fresh id after the old pages are closed, so a late closePage on an old
    // id finds nothing.
    stack_.push_back(nextPageId_++);
    const Destination destination = resolve(location);
    if (location_ != location) {
        location_ = location;
        emit locationChanged();
    }
    emit stackReplaced(destination.page, destination.properties);
    emit depthChanged();
}

int AppRouter::push(const QUrl& page, const QVariantMap& properties) {
    const int id = nextPageId_++;
    stack_.push_back(id);
    emit pagePushed(page, properties);
    emit depthChanged();
    return id;
}

bool AppRouter::maybePop(const QVariant& result) {
    // The bottom page is never popped: with one page or none, nothing changes and false is
    // returned.
    if (stack_.size() <= 1) {
        return false;
    }
    const int id = stack_.back();
    stack_.pop_back();
    emit pagePopped();
    emit depthChanged();
    // The pop is signalled before close(), so a resumed awaiter already sees the smaller stack.
    close(id, result);
    // A page closed while it was covered goes now that it would show again.
    if (!stack_.empty()) {
        if (auto uncovered = closeWhenUncovered_.find(stack_.back()); uncovered != closeWhenUncovered_.end()) {
            const QVariant uncoveredResult = std::move(uncovered->second);
            closeWhenUncovered_.erase(uncovered);
            // This recurses so every uncovered page that was already closed pops in turn. For
            // example, with stack 1,2,3 and page 2 recorded, popping 3 also pops 2 and leaves 1.
            maybePop(uncoveredResult);
        }
    }
    return true;
}

bool AppRouter::closePage(int pageId, const QVariant& result) {
    const auto page = std::find(stack_.begin(), stack_.end(), pageId);
    // Ids no longer on the stack are refused, and so is the bottom page.
    if (page == stack_.end() || page == stack_.begin()) {
        return false;
    }
    if (pageId == stack_.back()) {
        return maybePop(result);
    }
    // Closing the same covered page again replaces the stored result.
    closeWhenUncovered_.insert_or_assign(pageId, result);
    return true;
}

QCoro::Task<QVariant> AppRouter::pushForResult(QUrl page, QVariantMap properties) {
    // The page is pushed before suspending, await_suspend registers the waiter under its id, and
    // close() fills in the result before resuming.
    co_return co_await PageResult{this, push(page, properties), QVariant()};
}

}  // namespace halvane::ui
