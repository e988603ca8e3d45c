/*
 * Drives a Qt Quick window the way a user would. Items are found by object name among visible
 * ones, clicks land at the item's centre once the page stack stops moving, and typing sends one
 * key per character to the clicked item. After each action, settle() runs ten rounds of pending
 * events.
 */
#include "window_driver.hpp"

#include <QCoreApplication>
#include <QTest>

#include "event_loop.hpp"
#include "settled_picture.hpp"

namespace halvane::ui::testing {

QQuickItem* findVisible(QQuickItem* root, const QString& objectName) {
    // The search is depth first, so the first visible match in child order wins.
    if (root->objectName() == objectName && root->isVisible()) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisible(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

bool WindowDriver::show(const QSize& size) {
    window.resize(size);
    window.show();
    // Waits for the content item to take the requested size and for the window to be exposed,
    // because resize and show take effect asynchronously.
    return waitUntil([&] { return window.contentItem()->size() == QSizeF(size) && window.isExposed(); });
}

QQuickItem* WindowDriver::findItem(const QString& objectName) const {
    return findVisible(window.contentItem(), objectName);
}

QString WindowDriver::shownText(const QString& objectName) const {
    QQuickItem* item = findItem(objectName);
    return item ? item->property("text").toString() : QString();
}

bool WindowDriver::waitUntilPagesSettle() {
    QQuickItem* pages = findItem(QStringLiteral("pages"));
    return pages && waitUntil([&] { return !pages->property("busy").toBool(); });
}

bool WindowDriver::click(const QString& objectName) {
    // The result is ignored: when the window has no "pages" item, the click goes ahead at once.
    waitUntilPagesSettle();
    QQuickItem* item = findItem(objectName);
    if (!item) {
        return false;
    }
    const QPoint middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, middle);
    settle();
    return true;
}

bool WindowDriver::type(const QString& objectName, const QString& text) {
    if (!click(objectName)) {
        return false;
    }
    // One key per character (Latin-1 only), as the keyboard sends them.
    for (const QChar character : text) {
        QTest::keyClick(&window, character.toLatin1());
    }
    settle();
    return true;
}

void WindowDriver::press(Qt::Key key) {
    QTest::keyClick(&window, key);
    settle();
}

std::expected<QImage, QString> WindowDriver::picture() { return settledPicture(window); }

}  // namespace halvane::ui::testing
