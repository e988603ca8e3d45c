#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickWindow>
#include <QStringList>

namespace halvane::ui::testing {

// Turns on Qt's accessibility in this process as a screen reader on the desktop does: starts the
// session bus's accessibility bus, which Qt's AT-SPI bridge (with QT_LINUX_ACCESSIBILITY_ALWAYS_ON
// set) takes as the sign to serve, and waits until Qt reports accessibility as active. Needs the
// xcb platform and a session bus; whether it is active.
bool turnOnAccessibility();

// A window as a screen reader sees it, through Qt's accessibility interface.
class AccessibleView {
public:
    explicit AccessibleView(QQuickWindow& window) : window_(window) {}

    // Every node of the accessible tree that is shown now, depth first.
    QList<QAccessibleInterface*> shownNodes() const;
    // The last shown control of that name that offers the "Press" action (a dialog comes after the
    // page beneath it), or null.
    QAccessibleInterface* findControl(const QString& name) const;
    // The last shown text field of that name, or null. Qt 6.4 gives a password field no name, only
    // its description (its placeholder text), so that counts as its name.
    QAccessibleInterface* findField(const QString& name) const;
    // What the shown nodes say: their names, values and descriptions, each description also line by line.
    QStringList spokenTexts() const;
    // The texts the window shows that no shown node says; a text without a letter or a digit (a
    // mark such as "×") inside a named control counts as said by that control's name.
    QStringList unspokenTexts() const;
    // Role and name of every shown node, for failure messages.
    QString describe() const;

private:
    QAccessibleInterface* findLast(const QString& name, bool (*accept)(QAccessibleInterface*)) const;

    QQuickWindow& window_;
};

// Whether `node` offers the "Press" action.
bool offersPress(QAccessibleInterface* node);
// Performs the "Press" action of `node`; false when the node does not offer it.
bool press(QAccessibleInterface* node);

}  // namespace halvane::ui::testing
