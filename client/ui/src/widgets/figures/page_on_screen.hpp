#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace halvane::ui {

// Whether a page is what its window shows: the window is on screen (exposed and neither hidden nor
// minimised) and the page is the top one of the page stack. The figures of a page run only while
// it is; QML hands in the page's window, its place in the stack and the router's depth.
class PageOnScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow)
    Q_PROPERTY(int stackIndex READ stackIndex WRITE setStackIndex)
    Q_PROPERTY(int stackDepth READ stackDepth WRITE setStackDepth)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit PageOnScreen(QObject* parent = nullptr) : QObject(parent) {}

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    int stackIndex() const { return stackIndex_; }
    void setStackIndex(int index);
    int stackDepth() const { return stackDepth_; }
    void setStackDepth(int depth);
    bool shown() const { return shown_; }

signals:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QWindow> window_;
    int stackIndex_ = -1;
    int stackDepth_ = 0;
    bool shown_ = false;
};

}  // namespace halvane::ui
