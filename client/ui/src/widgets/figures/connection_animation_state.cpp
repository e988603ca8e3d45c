/*
 * Turns the two repeating controllers and the connecting and connected flags into QML properties:
 * repaint() copies the pulse and flow values into a ConnectionPainter, asks it for a Frame and
 * publishes that Frame through frameChanged. Only the pulse controller's ticks trigger repaint, so
 * the flow value is sampled at the pulse's rate. Setting a flag repaints at once.
 */
#include "widgets/figures/connection_animation_state.hpp"

#include <QColor>
#include <QVariantMap>

namespace halvane::ui {

namespace {

double degrees(double radians) { return radians * 180.0 / connection_glow::kPi; }

}  // namespace

ConnectionAnimationState::ConnectionAnimationState(QObject* parent)
    : QObject(parent),
      _pulseController(kPulseDuration, FigureController::Repeat::Forever),
      _flowController(kFlowDuration, FigureController::Repeat::Forever) {
    // The glow follows the pulse's ticks; the flow's value is read on each of them.
    connect(&_pulseController, &FigureController::valueChanged, this, &ConnectionAnimationState::repaint);
    // Computes the first frame so the properties are right before any tick arrives.
    repaint();
}

void ConnectionAnimationState::setConnecting(bool on) {
    if (painter_.isConnecting != on) {
        painter_.isConnecting = on;
        repaint();
    }
}

void ConnectionAnimationState::setConnected(bool on) {
    if (painter_.isConnected != on) {
        painter_.isConnected = on;
        repaint();
    }
}

void ConnectionAnimationState::setShown(bool shown) {
    onScreen_ = shown;
    // Pausing keeps each controller's position, so the glow resumes where it left off when it is
    // shown again.
    _pulseController.setPaused(!shown);
    _flowController.setPaused(!shown);
}

void ConnectionAnimationState::repaint() {
    painter_.pulse = _pulseController.value();
    painter_.flow = _flowController.value();
    const connection_glow::Frame next = painter_.frame();
    // With nothing drawn a tick changes nothing, so an idle glow costs no frame.
    if (next != frame_ || next.arc) {
        frame_ = next;
        emit frameChanged();
    }
}

QVariantList ConnectionAnimationState::rings() const {
    QVariantList rings;
    for (const connection_glow::BlurredRing& ring : connection_glow::kRings) {
        rings.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(ring.color)},
                                 {QStringLiteral("strokeWidth"), ring.strokeWidth},
                                 {QStringLiteral("sigma"), ring.blurSigma}});
    }
    return rings;
}

QVariantList ConnectionAnimationState::ringOpacities() const {
    QVariantList opacities;
    for (int alpha : frame_.ringAlpha) {
        // For example, alpha 115 becomes an opacity of about 0.45.
        opacities.append(alpha / 255.0);
    }
    return opacities;
}

double ConnectionAnimationState::arcStartDegrees() const { return frame_.arc ? degrees(frame_.arc->startAngle) : 0; }

double ConnectionAnimationState::arcSweepDegrees() const { return frame_.arc ? degrees(frame_.arc->sweepAngle) : 0; }

}  // namespace halvane::ui
