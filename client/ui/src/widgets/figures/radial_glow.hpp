#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace halvane::ui {

// A filled circle as large as the item, with a radial gradient from `centreColor` at its centre
// to `rimColor` at its rim. Painted again only when its size or colours change, so a moving circle
// costs no painting.
class RadialGlow : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor centreColor MEMBER centreColor_ NOTIFY lookChanged)
    Q_PROPERTY(QColor rimColor MEMBER rimColor_ NOTIFY lookChanged)

public:
    explicit RadialGlow(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

signals:
    void lookChanged();

private:
    QColor centreColor_;
    QColor rimColor_;
};

}  // namespace halvane::ui
