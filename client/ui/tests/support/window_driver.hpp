#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <expected>

namespace halvane::ui::testing {

// A window of the user interface as the UI tests drive it: its items found by object name, their
// texts read, and the mouse and the keyboard used on them as a user does.
class WindowDriver {
public:
    // Shows the window at `size` and waits until its content has that size, as input needs.
    bool show(const QSize& size);

    // The first visible item of that object name, or null; dialogs are found too, since the
    // window's overlay lies inside its content item.
    QQuickItem* findItem(const QString& objectName) const;
    QString shownText(const QString& objectName) const;
    // Waits until the page stack has finished moving pages in or out; whether it did (false
    // when no page stack is shown).
    bool waitUntilPagesSettle();
    // Presses and releases the mouse in the middle of the item, once the pages have settled;
    // false when it is not shown.
    bool click(const QString& objectName);
    // Clicks the item (a text field) and types `text` into it key by key; false when it is not shown.
    bool type(const QString& objectName, const QString& text);
    // Presses one key on whatever has the keyboard focus.
    void press(Qt::Key key);
    // The window's picture once what it shows has come to rest (see settledPicture).
    std::expected<QImage, QString> picture();

    QQuickWindow window;
    QQmlEngine engine;  // destroyed first, with everything the user interface built on it
};

// Runs the pending events a few times over.
void settle();

// The first visible item named `objectName` in the tree under `root`, depth first.
QQuickItem* findVisible(QQuickItem* root, const QString& objectName);

}  // namespace halvane::ui::testing
