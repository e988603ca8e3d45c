#include "widgets/figures/connection_painter.hpp"

#include <cmath>

namespace halvane::ui {

namespace {

int alphaOf(double opacity) { return static_cast<int>(std::lround(opacity * 255)); }

}  // namespace

connection_glow::Frame ConnectionPainter::frame() const {
    using namespace connection_glow;
    Frame frame;
    if (isConnected) {
        frame.ringAlpha = {0, 0, 71, 115};
        frame.sharpRing = true;
        // Once round the circle per lap, growing from nothing to 0.7 pi on the way.
        const double start = flow * 2 * kPi;
        frame.arc = Arc{start, 0.35 * start};
    } else if (isConnecting) {
        // Brightens over the lap, then drops back at once.
        frame.ringAlpha = {alphaOf(0.12 + 0.12 * pulse), alphaOf(0.25 + 0.2 * pulse), 0, 0};
    }
    return frame;
}

}  // namespace halvane::ui
