#pragma once

#include <QColor>
#include <QObject>

#include "widgets/figures/figure_controller.hpp"

namespace halvane::ui {

// ArcPainter: the progress ring, a stroke along a circle around the square's centre, from
// 12 o'clock clockwise over sweepAngle (radians), with rounded ends.
struct ArcPainter {
    static constexpr double kStartAngle = -1.5707963;
    static constexpr double kRadius = 57;  // + half the stroke: the outer edge touches a 120-pixel square
    static constexpr double kStrokeWidth = 6;
    static constexpr QRgb kColor = 0xFFFACC15;

    double sweepAngle = 0;
};

// The state of _ArcGrowingIndicator, the ring over the power button while a connect or disconnect
// runs: a controller of 12.6 seconds that runs once per start. It starts when it is created
// active, when actionCount changes, and when the indicator is rebuilt active while the controller
// stands still (so a ring that completed starts again from empty); it is stopped and emptied when
// the indicator turns inactive.
class ArcGrowingIndicatorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY frameChanged)
    Q_PROPERTY(int actionCount READ actionCount NOTIFY frameChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY frameChanged)
    Q_PROPERTY(double sweepDegrees READ sweepDegrees NOTIFY frameChanged)
    Q_PROPERTY(double startDegrees READ startDegrees CONSTANT)
    Q_PROPERTY(double radius READ radius CONSTANT)
    Q_PROPERTY(double strokeWidth READ strokeWidth CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)

public:
    static constexpr std::chrono::milliseconds kDuration{12600};

    // The duration is the product's unless a test shortens it.
    explicit ArcGrowingIndicatorState(QObject* parent = nullptr, std::chrono::milliseconds duration = kDuration);

    // The indicator is created with these values.
    Q_INVOKABLE void create(bool active, int actionCount);
    // The indicator is rebuilt with these values (the same ones, or new ones).
    Q_INVOKABLE void rebuild(bool active, int actionCount);

    bool active() const { return active_; }
    int actionCount() const { return actionCount_; }
    // Whether anything is drawn: an inactive ring that stands still and has not completed is not.
    bool drawn() const;
    ArcPainter painter() const;
    const FigureController& controller() const { return _ctrl; }

    double sweepDegrees() const;
    double startDegrees() const;
    double radius() const { return ArcPainter::kRadius; }
    double strokeWidth() const { return ArcPainter::kStrokeWidth; }
    QColor color() const { return QColor::fromRgba(ArcPainter::kColor); }

signals:
    void frameChanged();

private:
    FigureController _ctrl;
    bool active_ = false;
    int actionCount_ = 0;
};

}  // namespace halvane::ui
