#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace halvane::ui {

// A ring (circle outline) of one colour blurred with a normal (Gaussian) blur of `sigma`, centred
// in a square image of side blurredRingSide that holds all of the blur.
QImage blurredRingImage(QColor color, double radius, double strokeWidth, double sigma);
int blurredRingSide(double radius, double strokeWidth, double sigma);

// Draws blurredRingImage centred on the item's centre; its implicit size holds the whole blur, so
// it is placed by its centre. The image is made again only when a property changes, so a ring
// whose brightness pulses is one image shown with a changing opacity.
class BlurredRing : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY ringChanged)
    Q_PROPERTY(double radius MEMBER radius_ NOTIFY ringChanged)
    Q_PROPERTY(double strokeWidth MEMBER strokeWidth_ NOTIFY ringChanged)
    Q_PROPERTY(double sigma MEMBER sigma_ NOTIFY ringChanged)

public:
    explicit BlurredRing(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

signals:
    void ringChanged();

private:
    void changeRing();

    QColor color_;
    double radius_ = 0;
    double strokeWidth_ = 0;
    double sigma_ = 0;
    QImage image_;
    bool stale_ = true;
};

}  // namespace halvane::ui
