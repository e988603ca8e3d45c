#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <array>
#include <vector>

#include "widgets/figures/figure_controller.hpp"

namespace halvane::ui {

// One soft circle of the background: its place as a share of the area, its diameter and the
// amplitude (pixels) and phase (radians) of its orbit.
struct FloatingShape {
    double left;
    double top;
    double size;
    double phase;
    double amp;
};

inline constexpr std::array<FloatingShape, 4> kFloatingShapes{{
    {0.12, 0.18, 140, 0.0, 18},
    {0.72, 0.12, 96, 1.6, 26},
    {0.28, 0.72, 170, 3.0, 22},
    {0.82, 0.62, 110, 4.3, 16},
}};

// The circles' radial fill, from the centre to the rim.
inline constexpr QRgb kFloatingShapeCentreColor = 0x1A0066FF;
inline constexpr QRgb kFloatingShapeRimColor = 0x0019B0FF;

// The circles' boxes at animation value t on an area of `size`, in the table's order: each one
// orbits once per lap along an ellipse half as high as it is wide. None on an unbounded area.
std::vector<QRectF> floatingShapeBoxes(double t, const QSizeF& size);

// The state of FloatingShapes: a 25-second controller that repeats for the item's whole life, and
// the circles' boxes for the item's size. The circles drift a few pixels a second, so a tick that
// moves none of them by half a pixel asks for no new frame: the background stays cheap to show.
class FloatingShapesState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY frameChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY frameChanged)
    Q_PROPERTY(QVariantList boxes READ boxes NOTIFY frameChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown)
    Q_PROPERTY(int shapeCount READ shapeCount CONSTANT)
    Q_PROPERTY(QColor centreColor READ centreColor CONSTANT)
    Q_PROPERTY(QColor rimColor READ rimColor CONSTANT)

public:
    static constexpr std::chrono::milliseconds kDuration{25000};

    explicit FloatingShapesState(QObject* parent = nullptr);

    const FigureController& controller() const { return _ctrl; }
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    // The circles hold still while nothing shows them.
    bool shown() const { return onScreen_; }
    void setShown(bool shown);
    // The boxes as last handed out with frameChanged.
    QVariantList boxes() const;
    int shapeCount() const { return static_cast<int>(kFloatingShapes.size()); }
    QColor centreColor() const { return QColor::fromRgba(kFloatingShapeCentreColor); }
    QColor rimColor() const { return QColor::fromRgba(kFloatingShapeRimColor); }

signals:
    void frameChanged();

private:
    void move(bool always);

    FigureController _ctrl;
    double width_ = 0;
    double height_ = 0;
    std::vector<QRectF> shown_;
    bool onScreen_ = true;
};

}  // namespace halvane::ui
