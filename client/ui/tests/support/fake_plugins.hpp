/*
 * Declares QObject fakes whose Q_INVOKABLE methods QML can call in place of the host's window and
 * screen plug-ins. The window fake appends a text line to its public calls list for each call. Its
 * queries return public state flags that tests set beforehand, and none of its setters change
 * those flags. The screen fake returns fixed geometry from public fields that a test may
 * overwrite.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace halvane::ui::testing {

// Stand-ins for the host's window and screen plug-ins: they answer like a normal desktop window
// and record every call, in order, as "name(arguments)".
class FakeWindowPlugin : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    // isFullScreen returns this flag; setFullScreen only records the call and leaves it unchanged.
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;

    Q_INVOKABLE void ensureInitialized() { record(QStringLiteral("ensureInitialized()")); }
    Q_INVOKABLE void setTitleBarStyle(const QString& style, bool windowButtonVisibility);
    Q_INVOKABLE bool isFullScreen() { record(QStringLiteral("isFullScreen()")); return fullScreen; }
    Q_INVOKABLE void setFullScreen(bool on) { record(QStringLiteral("setFullScreen(%1)").arg(on)); }
    Q_INVOKABLE bool isMaximized() { record(QStringLiteral("isMaximized()")); return maximized; }
    Q_INVOKABLE void unmaximize() { record(QStringLiteral("unmaximize()")); }
    Q_INVOKABLE bool isMinimized() { record(QStringLiteral("isMinimized()")); return minimized; }
    Q_INVOKABLE void restore() { record(QStringLiteral("restore()")); }
    Q_INVOKABLE void setSize(const QSizeF& size);
    Q_INVOKABLE void setPosition(const QPointF& position);
    Q_INVOKABLE void setBackgroundColor(const QColor& color);
    Q_INVOKABLE void setSkipTaskbar(bool skip) { record(QStringLiteral("setSkipTaskbar(%1)").arg(skip)); }
    Q_INVOKABLE void show() { record(QStringLiteral("show()")); }
    Q_INVOKABLE void focus() { record(QStringLiteral("focus()")); }
    Q_INVOKABLE void setAspectRatio(double ratio) { record(QStringLiteral("setAspectRatio(%1)").arg(ratio)); }
    Q_INVOKABLE void setMinimumSize(const QSizeF& size);

private:
    // Every invokable, queries included, goes through here, so calls holds the complete order in
    // which the plug-in was used.
    void record(const QString& call) { calls.append(call); }
};

class FakeScreenPlugin : public QObject {
    Q_OBJECT
public:
    // The point (2500, 300) lies on the second display, which spans x from 1920 to 3200 (1920 +
    // 1280).
    QPointF cursor{2500, 300};
    // Two displays side by side; the pointer is on the second one.
    QVariantList displays{
        QVariantMap{{QStringLiteral("visiblePosition"), QPointF(0, 0)},
                    {QStringLiteral("visibleSize"), QSizeF(1920, 1040)},
                    {QStringLiteral("scaleFactor"), 1.0}},
        QVariantMap{{QStringLiteral("visiblePosition"), QPointF(1920, 0)},
                    {QStringLiteral("visibleSize"), QSizeF(1280, 1000)},
                    {QStringLiteral("scaleFactor"), 1.5}},
    };

    Q_INVOKABLE QPointF cursorScreenPoint() const { return cursor; }
    // Treats the first entry of displays as the primary display.
    Q_INVOKABLE QVariantMap primaryDisplay() const { return displays.first().toMap(); }
    Q_INVOKABLE QVariantList allDisplays() const { return displays; }
};

}  // namespace halvane::ui::testing
