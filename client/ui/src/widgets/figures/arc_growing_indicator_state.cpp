/*
 * Drives the progress ring from a single-run FigureController. create() and rebuild() decide when
 * the controller restarts or empties, and every controller tick or run-state change becomes
 * frameChanged for QML. The sweep is the controller's value (0 to 1) times a full circle.
 */
#include "widgets/figures/arc_growing_indicator_state.hpp"

namespace halvane::ui {

namespace {

constexpr double kPi = 3.1415926;

double degrees(double radians) { return radians * 180.0 / kPi; }

}  // namespace

ArcGrowingIndicatorState::ArcGrowingIndicatorState(QObject* parent, std::chrono::milliseconds duration)
    : QObject(parent), _ctrl(duration, FigureController::Repeat::Once) {
    connect(&_ctrl, &FigureController::valueChanged, this, &ArcGrowingIndicatorState::frameChanged);
    connect(&_ctrl, &FigureController::runningChanged, this, &ArcGrowingIndicatorState::frameChanged);
}

void ArcGrowingIndicatorState::create(bool active, int actionCount) {
    active_ = active;
    actionCount_ = actionCount;
    if (active) {
        _ctrl.forward();
    }
    emit frameChanged();
}

void ArcGrowingIndicatorState::rebuild(bool active, int actionCount) {
    const bool newAction = actionCount != actionCount_;
    active_ = active;
    actionCount_ = actionCount;
    if (newAction) {
        // Even a running ring starts over for a new action.
        _ctrl.forward();
    } else if (active) {
        if (!_ctrl.isAnimating()) {
            _ctrl.forward();
        }
    } else {
        _ctrl.reset();
    }
    emit frameChanged();
}

// After a run ends, the full ring stays drawn until reset() clears the completion.
bool ArcGrowingIndicatorState::drawn() const { return active_ || _ctrl.isAnimating() || _ctrl.isCompleted(); }

ArcPainter ArcGrowingIndicatorState::painter() const { return ArcPainter{_ctrl.value() * 2 * kPi}; }

// For example, a controller value of 0.5 gives a sweepAngle of pi, so 180 degrees; startDegrees is
// -90, which is 12 o'clock.
double ArcGrowingIndicatorState::sweepDegrees() const { return degrees(painter().sweepAngle); }

double ArcGrowingIndicatorState::startDegrees() const { return degrees(ArcPainter::kStartAngle); }

}  // namespace halvane::ui
