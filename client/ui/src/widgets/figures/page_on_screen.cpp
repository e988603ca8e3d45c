/*
 * Decides whether a page is actually visible by combining its window's on-screen state with its
 * place in the page stack, and signals only when that answer flips. Every input funnels into
 * update(), which recomputes from scratch. Those inputs are a new window, a new stack index or
 * depth, a visibility change, an expose event and the window's destruction.
 */
#include "widgets/figures/page_on_screen.hpp"

#include <QEvent>

namespace halvane::ui {

void PageOnScreen::setWindow(QWindow* window) {
    if (window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
        // Dropping the old window's filter and connections stops its later events from changing
        // this object's state.
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        // Exposure has no signal of its own: it comes as an event.
        window_->installEventFilter(this);
        connect(window_, &QWindow::visibilityChanged, this, &PageOnScreen::update);
        // window_ is a QPointer, so after destruction it reads as null and update() reports not
        // shown.
        connect(window_, &QObject::destroyed, this, &PageOnScreen::update);
    }
    update();
}

void PageOnScreen::setStackIndex(int index) {
    stackIndex_ = index;
    update();
}

void PageOnScreen::setStackDepth(int depth) {
    stackDepth_ = depth;
    update();
}

bool PageOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose) {
        update();
    }
    // Returning false lets every event, Expose included, still reach the window.
    return false;
}

void PageOnScreen::update() {
    const bool onScreen = window_ && window_->isExposed() && window_->visibility() != QWindow::Hidden &&
                          window_->visibility() != QWindow::Minimized;
    // Only the top page counts. With depth 3 only index 2 is shown, and the default index -1 never
    // is.
    const bool shown = onScreen && stackIndex_ >= 0 && stackIndex_ == stackDepth_ - 1;
    if (shown != shown_) {
        shown_ = shown;
        emit shownChanged();
    }
}

}  // namespace halvane::ui
