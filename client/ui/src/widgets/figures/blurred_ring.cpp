/*
 * Builds a blurred ring image by stroking a circle into an 8-bit coverage mask, blurring it with
 * two separable Gaussian passes and then using the mask as the alpha of a solid colour fill.
 * BlurredRing caches that image: a change to any property marks it stale and resizes the item, and
 * the next paint rebuilds it once, so several property changes cost one blur.
 */
#include "widgets/figures/blurred_ring.hpp"

#include <QPainter>
#include <cmath>
#include <utility>
#include <vector>

namespace halvane::ui {

namespace {

std::vector<float> gaussianKernel(double sigma) {
    // The kernel reaches three sigma on each side, where the weight is nearly zero; sigma 2 gives
    // a reach of 6 and 13 taps.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double weight = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[i + reach] = static_cast<float>(weight);
        sum += weight;
    }
    // Normalising makes the weights sum to 1, so a solid area keeps its coverage.
    for (float& weight : kernel) {
        weight = static_cast<float>(weight / sum);
    }
    return kernel;
}

// One pass of a separable blur over an 8-bit coverage image, along rows (step 1) or columns.
void blurPass(QImage& coverage, const std::vector<float>& kernel, bool alongRows) {
    const int reach = static_cast<int>(kernel.size() / 2);
    const int lines = alongRows ? coverage.height() : coverage.width();
    const int length = alongRows ? coverage.width() : coverage.height();
    // Reading from a copy keeps pixels already blurred in this pass from feeding into their
    // neighbours.
    const QImage source = coverage.copy();
    auto at = [&](const QImage& image, int line, int i) -> uchar {
        return alongRows ? image.constScanLine(line)[i] : image.constScanLine(i)[line];
    };
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                if (const int j = i + k; j >= 0 && j < length) {
                    sum += kernel[k + reach] * at(source, line, j);
                }
            }
            uchar& target = alongRows ? coverage.scanLine(line)[i] : coverage.scanLine(i)[line];
            target = static_cast<uchar>(std::lround(std::min(sum, 255.0f)));
        }
    }
}

}  // namespace

int blurredRingSide(double radius, double strokeWidth, double sigma) {
    // Half the side is the outer stroke edge plus three sigma, rounded up, plus one pixel; radius
    // 57, stroke 6 and sigma 10 give 2 * (90 + 1) = 182.
    return 2 * (static_cast<int>(std::ceil(radius + strokeWidth / 2 + 3 * sigma)) + 1);
}

QImage blurredRingImage(QColor color, double radius, double strokeWidth, double sigma) {
    const int side = blurredRingSide(radius, strokeWidth, sigma);
    const double half = side / 2.0;
    QImage coverage(side, side, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, strokeWidth));
        painter.drawEllipse(QPointF(half, half), radius, radius);
    }
    // With sigma 0 the kernel would divide zero by zero, so the sharp mask is used as it is.
    if (sigma > 0) {
        const std::vector<float> kernel = gaussianKernel(sigma);
        blurPass(coverage, kernel, true);
        blurPass(coverage, kernel, false);
    }
    QImage ring(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.fillRect(ring.rect(), color);
    // DestinationIn keeps the colour only where the mask has coverage, scaled by the mask's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, coverage);
    return ring;
}

BlurredRing::BlurredRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &BlurredRing::ringChanged, this, &BlurredRing::changeRing);
}

void BlurredRing::changeRing() {
    // The blur itself waits for the next paint, so setting the four properties blurs once.
    stale_ = true;
    const int side = blurredRingSide(radius_, strokeWidth_, sigma_);
    setImplicitSize(side, side);
    update();
}

void BlurredRing::paint(QPainter* painter) {
    if (std::exchange(stale_, false)) {
        // A radius of zero or less draws nothing.
        image_ = radius_ > 0 ? blurredRingImage(color_, radius_, strokeWidth_, sigma_) : QImage();
    }
    if (!image_.isNull()) {
        painter->drawImage(QPointF((width() - image_.width()) / 2, (height() - image_.height()) / 2), image_);
    }
}

}  // namespace halvane::ui
