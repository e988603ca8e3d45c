/*
 * Fits a requested window size to an aspect ratio and a minimum size: the ratio first sets the
 * side that did not lead, then the minimum grows the result while keeping the ratio.
 */
#include "plugins/window_constraints.hpp"

#include <QtMath>
#include <cmath>
#include <cstdlib>

namespace halvane::host {

namespace {

bool MatchesRatio(QSize size, double ratio) { return std::abs(size.width() - size.height() * ratio) <= 1.0; }

QSize FollowRatio(QSize requested, QSize previous, double ratio) {
    // Without a valid previous size, or on a tie, the width leads. Example: ratio 1.6, previous
    // 1280x720, requested 1300x730; the width moved 20 and the height 10, so the result is
    // 1300x813.
    const bool width_leads = !previous.isValid() || std::abs(requested.width() - previous.width()) >=
                                                        std::abs(requested.height() - previous.height());
    if (width_leads) {
        return {requested.width(), qRound(requested.width() / ratio)};
    }
    return {qRound(requested.height() * ratio), requested.height()};
}

QSize GrowToMinimum(QSize size, QSize minimum, double ratio) {
    if (size.width() >= minimum.width() && size.height() >= minimum.height()) {
        return size;
    }
    if (ratio <= 0) {
        return size.expandedTo(minimum);
    }
    // The width covers both the minimum width and the width that the minimum height needs at the
    // ratio; expandedTo then makes up for rounding of the height.
    const int width = std::max({size.width(), minimum.width(), qCeil(minimum.height() * ratio)});
    return QSize(width, qRound(width / ratio)).expandedTo(minimum);
}

}  // namespace

QSize ConstrainSize(QSize requested, QSize previous, const SizeConstraints& constraints) {
    QSize size = requested;
    const double ratio = constraints.aspect_ratio;
    if (ratio > 0 && !MatchesRatio(size, ratio)) {
        size = FollowRatio(size, previous, ratio);
    }
    if (constraints.minimum.isValid()) {
        size = GrowToMinimum(size, constraints.minimum, ratio);
    }
    return size;
}

}  // namespace halvane::host
