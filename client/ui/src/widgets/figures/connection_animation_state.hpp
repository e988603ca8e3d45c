#pragma once

#include <QObject>
#include <QVariantList>

#include "widgets/figures/connection_painter.hpp"
#include "widgets/figures/figure_controller.hpp"

namespace halvane::ui {

// The state of ConnectionAnimation: its two repeating controllers and, from them and the two
// flags, what the QML item shows this frame. The blurred rings are drawn once each and shown with
// ringOpacities; only the arc changes shape.
class ConnectionAnimationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnecting READ isConnecting WRITE setConnecting NOTIFY frameChanged)
    Q_PROPERTY(bool isConnected READ isConnected WRITE setConnected NOTIFY frameChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown)
    Q_PROPERTY(double radiusFactor READ radiusFactor CONSTANT)
    Q_PROPERTY(QVariantList rings READ rings CONSTANT)
    Q_PROPERTY(QVariantList ringOpacities READ ringOpacities NOTIFY frameChanged)
    Q_PROPERTY(bool sharpRingVisible READ sharpRingVisible NOTIFY frameChanged)
    Q_PROPERTY(double arcStartDegrees READ arcStartDegrees NOTIFY frameChanged)
    Q_PROPERTY(double arcSweepDegrees READ arcSweepDegrees NOTIFY frameChanged)

public:
    static constexpr std::chrono::milliseconds kPulseDuration{2000};
    static constexpr std::chrono::milliseconds kFlowDuration{2500};

    explicit ConnectionAnimationState(QObject* parent = nullptr);

    bool isConnecting() const { return painter_.isConnecting; }
    void setConnecting(bool on);
    bool isConnected() const { return painter_.isConnected; }
    void setConnected(bool on);
    // The controllers hold still while nothing shows the glow.
    bool shown() const { return onScreen_; }
    void setShown(bool shown);

    const FigureController& pulseController() const { return _pulseController; }
    const FigureController& flowController() const { return _flowController; }
    ConnectionPainter painter() const { return painter_; }

    double radiusFactor() const { return connection_glow::kRadiusFactor; }
    QVariantList rings() const;
    QVariantList ringOpacities() const;
    bool sharpRingVisible() const { return frame_.sharpRing; }
    double arcStartDegrees() const;
    double arcSweepDegrees() const;

signals:
    void frameChanged();

private:
    void repaint();

    FigureController _pulseController;
    FigureController _flowController;
    ConnectionPainter painter_;
    connection_glow::Frame frame_;
    bool onScreen_ = true;
};

}  // namespace halvane::ui
