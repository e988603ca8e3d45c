#include "settled_picture.hpp"

#include <QMetaProperty>
#include <QQuickItem>
#include <QStringList>

#include "event_loop.hpp"
#include "window_driver.hpp"

namespace halvane::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Every kind of image item (Image, AnimatedImage, BorderImage) has a `status` of Qt's own enum.
bool stillLoading(const QQuickItem& item) {
    if (!item.inherits("QQuickImageBase")) {
        return false;
    }
    const QMetaProperty status = item.metaObject()->property(item.metaObject()->indexOfProperty("status"));
    return qstrcmp(status.enumerator().valueToKey(status.read(&item).toInt()), "Loading") == 0;
}

// Images in shown parts of the window, themselves shown or not: an image often shows itself only
// once it is ready.
void collectLoadingImages(const QQuickItem& parent, QStringList& sources) {
    for (const QQuickItem* child : parent.childItems()) {
        if (stillLoading(*child)) {
            sources.append(child->property("source").toUrl().toString());
        }
        if (child->isVisible()) {
            collectLoadingImages(*child, sources);
        }
    }
}

QStringList loadingImages(QQuickWindow& window) {
    QStringList sources;
    collectLoadingImages(*window.contentItem(), sources);
    return sources;
}

bool pagesAtRest(QQuickWindow& window) {
    const QQuickItem* pages = findVisible(window.contentItem(), QStringLiteral("pages"));
    return !pages || !pages->property("busy").toBool();
}

bool atRest(QQuickWindow& window) { return pagesAtRest(window) && loadingImages(window).isEmpty(); }

// Asks for one more frame and waits until it has been drawn.
bool drawAgain(QQuickWindow& window, std::chrono::milliseconds limit) {
    bool swapped = false;
    // The frame is swapped on the render thread; the receiver brings the news to this one, and
    // takes any news still on its way with it when it goes.
    QObject receiver;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { swapped = true; },
                     Qt::QueuedConnection);
    window.update();
    return waitUntil([&] { return swapped; }, limit);
}

}  // namespace

std::expected<QImage, QString> settledPicture(QQuickWindow& window, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    auto remaining = [&] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                        std::chrono::milliseconds(0));
    };
    const QString within = QStringLiteral(" within %1 ms").arg(limit.count());
    // Drawing lays out what is pending, and a list lays out its rows then: rows built anew for data
    // that came late start their images loading again. So the rest must hold before a frame and
    // still hold after the frame the picture is, with no event run in between.
    for (;;) {
        if (!waitUntil([&] { return pagesAtRest(window); }, remaining())) {
            return std::unexpected(QStringLiteral("the page stack did not come to rest") + within);
        }
        if (!waitUntil([&] { return loadingImages(window).isEmpty(); }, remaining())) {
            return std::unexpected(QStringLiteral("these images did not finish loading") + within +
                                   QStringLiteral(": ") + loadingImages(window).join(QStringLiteral(", ")));
        }
        if (!drawAgain(window, remaining())) {
            return std::unexpected(QStringLiteral("no new frame was drawn") + within);
        }
        // The grab lays out and draws a frame of its own, without running events, so what holds
        // right after it held for the picture.
        QImage picture = window.grabWindow();
        if (atRest(window)) {
            return picture;
        }
        if (remaining() == std::chrono::milliseconds(0)) {
            return std::unexpected(QStringLiteral("the window kept changing as it was drawn") + within);
        }
    }
}

}  // namespace halvane::ui::testing
