/*
 * Wraps a QVariantAnimation that runs from 0 to 1 over the duration. It mirrors the animation's
 * value in value_, reports valueChanged only on real changes, and reports runningChanged on each
 * start, stop, pause, resume or finish. A repeating controller starts itself on construction; a
 * single-run one waits for forward().
 */
#include "widgets/figures/figure_controller.hpp"

namespace halvane::ui {

FigureController::FigureController(std::chrono::milliseconds duration, Repeat repeat, QObject* parent)
    : QObject(parent), duration_(duration) {
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(static_cast<int>(duration.count()));
    // A repeating run jumps back to 0 at the end of each lap instead of reversing.
    animation_.setLoopCount(repeat == Repeat::Forever ? -1 : 1);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setValue(value.toDouble()); });
    connect(&animation_, &QAbstractAnimation::finished, this, [this] {
        // Setting 1 here makes the final value exact, and completed_ lets callers tell a finished
        // run from one never started.
        setValue(1.0);
        completed_ = true;
        emit runningChanged();
    });
    if (repeat == Repeat::Forever) {
        forward();
    }
}

bool FigureController::isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

void FigureController::forward() {
    completed_ = false;
    // Stopping first lets forward() restart a running animation from 0.
    animation_.stop();
    setValue(0.0);
    animation_.start();
    emit runningChanged();
}

void FigureController::stop() {
    if (isAnimating()) {
        animation_.stop();
        emit runningChanged();
    }
}

void FigureController::reset() {
    stop();
    // Unlike stop(), this also clears the completion and returns the value to 0.
    completed_ = false;
    setValue(0.0);
}

void FigureController::setPaused(bool paused) {
    if (paused && animation_.state() == QAbstractAnimation::Running) {
        animation_.pause();
        emit runningChanged();
    } else if (!paused && animation_.state() == QAbstractAnimation::Paused) {
        animation_.resume();
        emit runningChanged();
    }
}

void FigureController::setValue(double value) {
    if (value != value_) {
        value_ = value;
        emit valueChanged();
    }
}

}  // namespace halvane::ui
