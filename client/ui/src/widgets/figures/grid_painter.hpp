#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <vector>

namespace halvane::ui {

// Where the lines of a grid with `spacing` fall across `extent` pixels: 0, spacing, 2 x spacing,
// ... up to and including the extent. None on an unbounded extent.
std::vector<double> gridLinePositions(double extent, double spacing);

// _GridPainter: the background grid of GridLines, lines of one pixel. It is painted again only
// when its size changes.
class GridPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double spacing MEMBER spacing_ NOTIFY lookChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY lookChanged)

public:
    static constexpr double kSpacing = 50;
    static constexpr QRgb kColor = 0x0A0066FF;

    explicit GridPainter(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

signals:
    void lookChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double spacing_ = kSpacing;
    QColor color_ = QColor::fromRgba(kColor);
};

}  // namespace halvane::ui
