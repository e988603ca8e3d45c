/*
 * Paints one borderless, antialiased ellipse that fills the item. Its radial gradient is centred
 * in the box with a radius of half the width, so on a non-square item the gradient follows the
 * width only.
 */
#include "widgets/figures/radial_glow.hpp"

#include <QPainter>
#include <QRadialGradient>

namespace halvane::ui {

RadialGlow::RadialGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &RadialGlow::lookChanged, this, [this] { update(); });
}

void RadialGlow::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    QRadialGradient gradient(box.center(), box.width() / 2);
    gradient.setColorAt(0, centreColor_);
    gradient.setColorAt(1, rimColor_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(box);
}

}  // namespace halvane::ui
