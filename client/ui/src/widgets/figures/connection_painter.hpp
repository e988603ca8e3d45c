#pragma once

#include <QColor>
#include <array>
#include <optional>

namespace halvane::ui {

// The glow behind the power button. Angles are radians, clockwise on the screen from 3 o'clock.
namespace connection_glow {

inline constexpr double kPi = 3.1415926;
// The circles' radius as a share of the square's side.
inline constexpr double kRadiusFactor = 0.32;

// One blurred ring of one colour. Its alpha changes from frame to frame, so it is drawn once and
// shown with that alpha as its opacity.
struct BlurredRing {
    QRgb color;  // opaque
    double strokeWidth;
    double blurSigma;
};

// The two grey rings of the connecting look, then the two green ones of the connected look.
inline constexpr std::array<BlurredRing, 4> kRings{{
    {0xFF6B7280, 24, 22},
    {0xFF9CA3AF, 10, 10},
    {0xFF16A34A, 28, 28},
    {0xFF84CC16, 12, 12},
}};

// The sharp ring and the running arc of the connected look.
inline constexpr QRgb kSharpRingColor = 0xFF16A34A;
inline constexpr double kSharpRingWidth = 3;
inline constexpr QRgb kArcColor = 0xFF84CC16;
inline constexpr double kArcWidth = 6;

struct Arc {
    double startAngle;
    double sweepAngle;

    bool operator==(const Arc&) const = default;
};

// What one frame shows.
struct Frame {
    std::array<int, 4> ringAlpha{};  // 0-255 for each of kRings; 0: not drawn
    bool sharpRing = false;
    std::optional<Arc> arc;

    bool operator==(const Frame&) const = default;
};

}  // namespace connection_glow

// ConnectionPainter: the frame of the glow for the pulse and flow values (0 to 1) and the two
// flags. Connected wins over connecting; with neither, nothing is drawn.
struct ConnectionPainter {
    double pulse = 0;
    double flow = 0;
    bool isConnecting = false;
    bool isConnected = false;

    connection_glow::Frame frame() const;
    static double radius(double side) { return connection_glow::kRadiusFactor * side; }
};

}  // namespace halvane::ui
