#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <chrono>

namespace halvane::ui {

// An animation controller of the painted figures: a value that runs from 0 to 1 over a fixed
// duration, either once per start or repeating from 0 for as long as it lives. The figures redraw
// on valueChanged.
class FigureController : public QObject {
    Q_OBJECT

public:
    enum class Repeat { Once, Forever };

    FigureController(std::chrono::milliseconds duration, Repeat repeat, QObject* parent = nullptr);

    double value() const { return value_; }
    std::chrono::milliseconds duration() const { return duration_; }
    bool isAnimating() const;
    // Ran to its end and has not been started or reset since.
    bool isCompleted() const { return completed_; }

    // Runs from 0 towards 1 (a running run starts over).
    void forward();
    // Stops where it is.
    void stop();
    // Stops and goes back to 0.
    void reset();
    // Holds a running controller where it is while nothing shows it, and lets it go on from there.
    void setPaused(bool paused);

signals:
    void valueChanged();
    void runningChanged();

private:
    void setValue(double value);

    std::chrono::milliseconds duration_;
    QVariantAnimation animation_;
    double value_ = 0;
    bool completed_ = false;
};

}  // namespace halvane::ui
