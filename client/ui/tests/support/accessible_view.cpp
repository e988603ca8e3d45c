/*
 * Reads a Qt Quick window through Qt's accessibility layer the way a screen reader would, for UI
 * tests. Each query starts from shownNodes, a fresh depth-first walk from the window's accessible
 * interface that drops invalid or invisible nodes together with their subtrees. The finders keep
 * the last match, and spokenTexts gathers what those nodes say. unspokenTexts then walks the
 * visual item tree instead and compares each shown Text item against the spoken strings, so
 * nothing is cached between calls.
 */
#include "accessible_view.hpp"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QQuickItem>
#include <QTextDocument>

#include "event_loop.hpp"

namespace halvane::ui::testing {

namespace {

void collectShown(QAccessibleInterface* node, QList<QAccessibleInterface*>& shown) {
    // An invisible node ends the walk for its whole subtree, so children of a hidden container are
    // skipped even when they report themselves visible.
    if (!node || !node->isValid() || node->state().invisible) {
        return;
    }
    shown.append(node);
    for (int i = 0; i < node->childCount(); ++i) {
        collectShown(node->child(i), shown);
    }
}

// The text a Text item shows, without the markup of rich text.
QString shownText(const QQuickItem& item) {
    const QString text = item.property("text").toString();
    const int format = item.property("textFormat").toInt();
    // Explicit RichText is always parsed; any format other than PlainText falls back to Qt's
    // markup guess, so "<b>Hi</b>" in an AutoText item yields "Hi".
    const bool rich = format == Qt::RichText || (format != Qt::PlainText && Qt::mightBeRichText(text));
    if (!rich) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

bool isMark(const QString& text) {
    // True when no character is a letter or digit: "×" or "..." count as marks, "x" does not.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Whether an item above `item` is a control with a name of its own.
bool insideNamedControl(const QQuickItem& item) {
    for (QQuickItem* above = item.parentItem(); above; above = above->parentItem()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(above);
        // Only an ancestor with both an action interface and a non-empty name qualifies; the
        // nearest such ancestor ends the search.
        if (node && node->actionInterface() && !node->text(QAccessible::Name).isEmpty()) {
            return true;
        }
    }
    return false;
}

void collectUnspoken(const QQuickItem& item, const QStringList& spoken, QStringList& unspoken) {
    if (!item.isVisible()) {
        return;
    }
    if (item.inherits("QQuickText")) {
        const QString text = shownText(item).trimmed();
        // Matching is exact against whole spoken strings, so a label that only appears inside a
        // longer name still counts as unspoken.
        if (!text.isEmpty() && !spoken.contains(text) && !(isMark(text) && insideNamedControl(item))) {
            unspoken.append(text);
        }
    }
    for (const QQuickItem* child : item.childItems()) {
        collectUnspoken(*child, spoken, unspoken);
    }
}

}  // namespace

bool turnOnAccessibility() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        return false;
    }
    bus->startService(QStringLiteral("org.a11y.Bus"));
    // Qt does not turn accessibility on at once, so activation is polled for up to waitUntil's
    // default ten seconds; the result is false if it never turns on.
    return waitUntil([] { return QAccessible::isActive(); });
}

QList<QAccessibleInterface*> AccessibleView::shownNodes() const {
    QList<QAccessibleInterface*> shown;
    collectShown(QAccessible::queryAccessibleInterface(&window_), shown);
    return shown;
}

QAccessibleInterface* AccessibleView::findLast(const QString& name, bool (*accept)(QAccessibleInterface*)) const {
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* node : shownNodes()) {
        // Later matches overwrite earlier ones, so the result is the match reached last in the
        // depth-first walk.
        if (node->text(QAccessible::Name) == name && accept(node)) {
            found = node;
        }
    }
    return found;
}

QAccessibleInterface* AccessibleView::findControl(const QString& name) const { return findLast(name, offersPress); }

QAccessibleInterface* AccessibleView::findField(const QString& name) const {
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* node : shownNodes()) {
        // Roles other than EditableText never match, whatever their name or description.
        const bool named = node->text(QAccessible::Name) == name ||
                           (node->state().passwordEdit && node->text(QAccessible::Description) == name);
        if (node->role() == QAccessible::EditableText && named) {
            found = node;
        }
    }
    return found;
}

QStringList AccessibleView::spokenTexts() const {
    QStringList spoken;
    for (QAccessibleInterface* node : shownNodes()) {
        for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
            const QString text = node->text(kind).trimmed();
            if (!text.isEmpty()) {
                spoken.append(text);
            }
        }
        // A multi-line description is added again one line at a time, with empty lines dropped, so
        // a Text item showing just one of those lines counts as spoken.
        spoken.append(node->text(QAccessible::Description).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    return spoken;
}

QStringList AccessibleView::unspokenTexts() const {
    QStringList unspoken;
    collectUnspoken(*window_.contentItem(), spokenTexts(), unspoken);
    return unspoken;
}

QString AccessibleView::describe() const {
    QStringList lines;
    for (QAccessibleInterface* node : shownNodes()) {
        // The role is printed in hex, so a QAccessible::PushButton (0x2B) named OK shows as "2b
        // 'OK'".
        lines.append(QStringLiteral("%1 '%2'").arg(int(node->role()), 0, 16).arg(node->text(QAccessible::Name)));
    }
    return lines.join(QStringLiteral(", "));
}

bool offersPress(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

bool press(QAccessibleInterface* node) {
    if (!offersPress(node)) {
        return false;
    }
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

}  // namespace halvane::ui::testing
