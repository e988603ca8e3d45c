#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <coroutine>
#include <map>
#include <memory>
#include <vector>

namespace halvane::ui {

// The frame's router: maps the three paths to their screens and keeps the stack of shown pages.
// Going to a path replaces the whole stack; pages pushed on top hand a result back when they are
// closed. The QML frame mirrors the stack through the signals.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    // What a location shows: the page's QML file and the properties it is built with.
    struct Destination {
        QUrl page;
        QVariantMap properties;
    };

    static std::unique_ptr<AppRouter> createRouter();
    // Pages still awaited for a result are closed without one.
    ~AppRouter() override;

    // The destination of a location; a location without a route gets the error page.
    Destination resolve(const QString& location) const;

    QString location() const { return location_; }
    int depth() const { return static_cast<int>(stack_.size()); }

    // Shows `location` as the only page.
    Q_INVOKABLE void go(const QString& location);
    // Shows a page on top of the current one; its result arrives through pageClosed.
    Q_INVOKABLE int push(const QUrl& page, const QVariantMap& properties = {});
    // Closes the top page with `result` unless it is the last one; says whether it closed one.
    Q_INVOKABLE bool maybePop(const QVariant& result = {});
    // Closes the page `pageId` with `result`, unless it is the bottom one or no longer shown; says
    // whether it will be closed. A page beneath others stays until they are closed, and then goes
    // with the one above it: a late action never closes a page the user opened since.
    bool closePage(int pageId, const QVariant& result = {});
    // The page on top (0 when none is shown); it changes with every push, pop and replacement.
    int topPageId() const { return stack_.empty() ? 0 : stack_.back(); }

    // Pushes a page and completes with the result it was closed with (invalid when it was closed
    // without one or dropped when the stack was replaced).
    QCoro::Task<QVariant> pushForResult(QUrl page, QVariantMap properties = {});

signals:
    void stackReplaced(const QUrl& page, const QVariantMap& properties);
    void pagePushed(const QUrl& page, const QVariantMap& properties);
    void pagePopped();
    void pageClosed(int pageId, const QVariant& result);
    void locationChanged();
    void depthChanged();

private:
    struct Route {
        QString path;
        QUrl page;
    };

    // Suspends a pushForResult until its page is closed.
    struct PageResult {
        AppRouter* router;
        int pageId;
        QVariant result;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { router->waiters_[pageId] = {waiter, &result}; }
        QVariant await_resume() { return std::move(result); }
    };
    struct Waiter {
        std::coroutine_handle<> coroutine;
        QVariant* result;
    };

    AppRouter(std::vector<Route> routes, QString initialLocation);
    void closeAll();
    void close(int pageId, const QVariant& result);

    std::vector<Route> routes_;
    QString location_;
    std::vector<int> stack_;  // ids of the shown pages, bottom first
    std::map<int, QVariant> closeWhenUncovered_;  // pages below the top already closed, with their results
    int nextPageId_ = 1;
    std::map<int, Waiter> waiters_;
};

// Where the frame's QML files are compiled in.
QUrl pageUrl(const QString& fileName);

}  // namespace halvane::ui
