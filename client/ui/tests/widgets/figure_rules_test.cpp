// The painted figures' rules without pixels: what the glow draws for given animation values and
// flags, when the progress ring starts, restarts and empties, where the background circles and
// grid lines fall, and that the controllers run as long as their figure lives.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "event_loop.hpp"
#include "widgets/figures/arc_growing_indicator_state.hpp"
#include "widgets/figures/connection_animation_state.hpp"
#include "widgets/figures/floating_shapes_state.hpp"
#include "widgets/figures/grid_painter.hpp"

namespace halvane::ui {
namespace {

using namespace std::chrono_literals;
using connection_glow::Arc;
using connection_glow::Frame;
using testing::waitUntil;

// Expected angles are built from this seven-digit value and compared to within 1e-9, so they match
// only a painter that uses the same approximation; std::numbers::pi differs from it by about 5e-8.
constexpr double kPi = 3.1415926;

struct GlowCase {
    const char* name;
    // As the cases show, the first number drives the connecting glow's alphas and the second the
    // connected arc, followed by the connecting and connected flags.
    ConnectionPainter painter;
    Frame expected;
};

class ConnectionPainterTest : public ::testing::TestWithParam<GlowCase> {};

// Alphas and the sharp-ring flag must match exactly, while arc angles come from floating
// arithmetic and are compared with a tolerance.
TEST_P(ConnectionPainterTest, DrawsTheLookOfItsFlags) {
    const Frame frame = GetParam().painter.frame();
    EXPECT_EQ(frame.ringAlpha, GetParam().expected.ringAlpha);
    EXPECT_EQ(frame.sharpRing, GetParam().expected.sharpRing);
    // ASSERT rather than EXPECT, so the arc is dereferenced below only when both frames have one.
    ASSERT_EQ(frame.arc.has_value(), GetParam().expected.arc.has_value());
    if (frame.arc) {
        EXPECT_NEAR(frame.arc->startAngle, GetParam().expected.arc->startAngle, 1e-9);
        EXPECT_NEAR(frame.arc->sweepAngle, GetParam().expected.arc->sweepAngle, 1e-9);
    }
}

// Halfway, t = 0.5 gives 0.18 x 255 = 45.9, rounded to 46, and 0.35 x 255 = 89.25, rounded to 89.
// Connected ignores the first value and always gives alphas 71 and 115. Its arc starts at 2 pi x
// flow and sweeps 0.35 of that: flow 0.5 gives pi and 0.35 pi. With both flags set, the expected
// frame is the connected one.
INSTANTIATE_TEST_SUITE_P(
    Glow, ConnectionPainterTest,
    ::testing::Values(
        GlowCase{"NeitherFlag", {0.7, 0.3, false, false}, Frame{}},
        // (0.12 + 0.12 t) x 255 and (0.25 + 0.2 t) x 255, rounded.
        GlowCase{"ConnectingAtStart", {0, 0.9, true, false}, Frame{{31, 64, 0, 0}, false, std::nullopt}},
        GlowCase{"ConnectingHalfway", {0.5, 0, true, false}, Frame{{46, 89, 0, 0}, false, std::nullopt}},
        GlowCase{"ConnectingAtEnd", {1, 0, true, false}, Frame{{61, 115, 0, 0}, false, std::nullopt}},
        GlowCase{"ConnectedArcHasNoLengthAtZero", {0.4, 0, false, true}, Frame{{0, 0, 71, 115}, true, Arc{0, 0}}},
        GlowCase{"ConnectedArcAtNineOClockHalfway", {0, 0.5, false, true},
                 Frame{{0, 0, 71, 115}, true, Arc{kPi, 0.35 * kPi}}},
        GlowCase{"ConnectedArcNearlyRound", {0, 1, false, true},
                 Frame{{0, 0, 71, 115}, true, Arc{2 * kPi, 0.7 * kPi}}},
        GlowCase{"BothFlagsDrawOnlyConnected", {0.5, 0.5, true, true},
                 Frame{{0, 0, 71, 115}, true, Arc{kPi, 0.35 * kPi}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionAnimationStateTest, ControllersRunFromCreationWhateverIsDrawn) {
    ConnectionAnimationState glow;
    EXPECT_EQ(glow.pulseController().duration(), 2000ms);
    EXPECT_EQ(glow.flowController().duration(), 2500ms);
    EXPECT_TRUE(glow.pulseController().isAnimating());
    EXPECT_TRUE(glow.flowController().isAnimating());
    // The glow's radius is 0.32 of the item's side: 190 x 0.32 = 60.8.
    EXPECT_DOUBLE_EQ(ConnectionPainter::radius(190), 60.8);

    // The pulse advancing while neither flag is set shows that the controllers tick even though
    // every ring opacity stays zero.
    EXPECT_TRUE(waitUntil([&] { return glow.pulseController().value() > 0; }));
    EXPECT_EQ(glow.ringOpacities(), (QVariantList{0.0, 0.0, 0.0, 0.0}));
    EXPECT_FALSE(glow.sharpRingVisible());

    glow.setConnected(true);
    // The connected alphas 71 and 115 from the painter cases, given here as opacities from 0 to 1.
    EXPECT_EQ(glow.ringOpacities(), (QVariantList{0.0, 0.0, 71 / 255.0, 115 / 255.0}));
    EXPECT_TRUE(glow.sharpRingVisible());
    // The arc follows the flow on the pulse's ticks: degrees of 2 pi t, swept 0.35 times that.
    EXPECT_TRUE(waitUntil([&] { return glow.arcStartDegrees() > 0; }));
    // For example, a start of 180 degrees must come with a sweep of 63 degrees.
    EXPECT_NEAR(glow.arcSweepDegrees(), 0.35 * glow.arcStartDegrees(), 1e-9);
}

TEST(FigureControllerTest, ARepeatingControllerStartsAgainFromZeroWithoutReversing) {
    FigureController controller(200ms, FigureController::Repeat::Forever);
    double highest = 0;
    bool fellBack = false;
    QObject::connect(&controller, &FigureController::valueChanged, [&] {
        // fellBack turns true once a value lands more than 0.5 below the highest value seen so
        // far.
        fellBack = fellBack || controller.value() < highest - 0.5;
        highest = std::max(highest, controller.value());
    });
    // Two seconds allow about ten laps of the 200 ms controller.
    ASSERT_TRUE(waitUntil([&] { return fellBack; }, 2s));
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_FALSE(controller.isCompleted());
}

// The progress ring, with a short controller so that a test can see it complete.
class ArcGrowingIndicatorTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kShort{150};

    bool waitForCompletion() {
        return waitUntil([&] { return ring.controller().isCompleted(); }, 2s);
    }

    ArcGrowingIndicatorState ring{nullptr, kShort};
};

TEST(ArcGrowingIndicatorDefaultsTest, TheProductRingTakesTwelvePointSixSeconds) {
    ArcGrowingIndicatorState ring;
    EXPECT_EQ(ring.controller().duration(), 12600ms);
    EXPECT_NEAR(ring.startDegrees(), -90, 1e-6);
    // The stroke's outer edge touches the 120-pixel square.
    EXPECT_EQ(ring.radius() + ring.strokeWidth() / 2, 60);
    EXPECT_EQ(ring.color(), QColor::fromRgba(0xFFFACC15));
}

TEST_F(ArcGrowingIndicatorTest, CreatedInactiveDrawsNothingAndStandsStill) {
    // The arguments are the active flag and the action count, the same pair that rebuild()
    // receives below.
    ring.create(false, 0);
    EXPECT_FALSE(ring.controller().isAnimating());
    EXPECT_FALSE(ring.drawn());
}

TEST_F(ArcGrowingIndicatorTest, CreatedActiveRunsToAFullCircleAndStaysFull) {
    ring.create(true, 1);
    EXPECT_TRUE(ring.controller().isAnimating());
    EXPECT_TRUE(ring.drawn());
    // Even after completion the ring stays drawn, with a sweep of a full 2 pi.
    ASSERT_TRUE(waitForCompletion());
    EXPECT_TRUE(ring.drawn());
    EXPECT_NEAR(ring.painter().sweepAngle, 2 * kPi, 1e-9);
}

TEST_F(ArcGrowingIndicatorTest, ARebuildWhileActiveKeepsARunningRingGoing) {
    // A slow ring, which cannot have completed however late the rebuild comes.
    ArcGrowingIndicatorState slow(nullptr, 10s);
    slow.create(true, 1);
    ASSERT_TRUE(waitUntil([&] { return slow.controller().value() > 0; }));
    const double before = slow.controller().value();
    slow.rebuild(true, 1);
    EXPECT_TRUE(slow.controller().isAnimating());
    // Not less than before, so the rebuild continued the running lap instead of resetting it.
    EXPECT_GE(slow.controller().value(), before);
}

TEST_F(ArcGrowingIndicatorTest, ARebuildWhileActiveStartsACompletedRingAgainFromEmpty) {
    ring.create(true, 1);
    ASSERT_TRUE(waitForCompletion());
    ring.rebuild(true, 1);
    EXPECT_TRUE(ring.controller().isAnimating());
    // Below 0.5 shows a restart from empty. The bound leaves room for up to 75 ms of the 150 ms
    // lap to pass before the check.
    EXPECT_LT(ring.controller().value(), 0.5);
}

TEST_F(ArcGrowingIndicatorTest, ANewActionCountRestartsEvenARunningRing) {
    ArcGrowingIndicatorState slow(nullptr, 10s);
    slow.create(true, 1);
    ASSERT_TRUE(waitUntil([&] { return slow.controller().value() > 0; }));
    slow.rebuild(true, 2);
    EXPECT_TRUE(slow.controller().isAnimating());
    // On a 10 s lap, 0.005 is 50 ms of growth, so only a restart from zero stays under it.
    // Continuing the lap would already be above zero, as the wait just before this shows.
    EXPECT_LT(slow.controller().value(), 0.005);
}

TEST_F(ArcGrowingIndicatorTest, TurningInactiveStopsAndEmptiesTheRing) {
    ring.create(true, 1);
    ASSERT_TRUE(waitUntil([&] { return ring.controller().value() > 0; }));
    // Same action count, but inactive: the controller must stop, return to zero and leave nothing
    // to draw.
    ring.rebuild(false, 1);
    EXPECT_FALSE(ring.controller().isAnimating());
    EXPECT_EQ(ring.controller().value(), 0);
    EXPECT_FALSE(ring.drawn());
    EXPECT_EQ(ring.sweepDegrees(), 0);

    // Also a completed one.
    ring.rebuild(true, 1);
    // Turning active again after being emptied starts a new lap, which must run to completion
    // before the second inactive rebuild.
    ASSERT_TRUE(waitForCompletion());
    ring.rebuild(false, 1);
    EXPECT_FALSE(ring.drawn());
}

// Shape 0 sits at left 0.12 and top 0.18 with amplitude 18. At t = 0 the angle is 0, giving x =
// 120 and y = 90 + 18 / 2 = 99. At t = 0.25 the angle is pi/2, giving x = 138 and y = 90. At t =
// 0.5 the values are x = 120 and y = 81, and t = 1 returns to the start. Shapes 1 to 3 add phase
// offsets of 1.6, 3.0 and 4.3.
TEST(FloatingShapesTest, CirclesOrbitOnHalfHighEllipsesOncePerLap) {
    const QSizeF area(1000, 500);
    struct Case {
        double t;
        std::size_t shape;
        QRectF box;
    };
    const double quarter = std::numbers::pi / 2;
    const Case cases[] = {
        // left x width + sin(angle) x amp, top x height + cos(angle) x amp / 2, size x size
        {0, 0, QRectF(120, 99, 140, 140)},
        {0.25, 0, QRectF(138, 90, 140, 140)},
        {0.5, 0, QRectF(120, 81, 140, 140)},
        {1, 0, QRectF(120, 99, 140, 140)},
        {0, 1, QRectF(720 + std::sin(1.6) * 26, 60 + std::cos(1.6) * 13, 96, 96)},
        {0.25, 2, QRectF(280 + std::sin(quarter + 3.0) * 22, 360 + std::cos(quarter + 3.0) * 11, 170, 170)},
        {0.75, 3, QRectF(820 + std::sin(3 * quarter + 4.3) * 16, 310 + std::cos(3 * quarter + 4.3) * 8, 110, 110)},
    };
    for (const Case& c : cases) {
        const std::vector<QRectF> boxes = floatingShapeBoxes(c.t, area);
        ASSERT_EQ(boxes.size(), 4u);
        const QRectF& box = boxes[c.shape];
        EXPECT_NEAR(box.x(), c.box.x(), 1e-9) << "t=" << c.t << " shape " << c.shape;
        EXPECT_NEAR(box.y(), c.box.y(), 1e-9) << "t=" << c.t << " shape " << c.shape;
        EXPECT_EQ(box.size(), c.box.size());
    }
    // An infinite width or height yields no boxes at all rather than boxes at infinite positions.
    EXPECT_TRUE(floatingShapeBoxes(0.3, QSizeF(qInf(), 500)).empty());
    EXPECT_TRUE(floatingShapeBoxes(0.3, QSizeF(500, qInf())).empty());

    FloatingShapesState state;
    // A 25-second lap, and the controller runs from construction without any size set.
    EXPECT_EQ(state.controller().duration(), 25000ms);
    EXPECT_TRUE(state.controller().isAnimating());
}

TEST(FloatingShapesTest, TheStateAsksForAFrameOnlyWhenACircleHasMovedHalfAPixel) {
    FloatingShapesState state;
    int frames = 0;
    QObject::connect(&state, &FloatingShapesState::frameChanged, [&] { ++frames; });
    state.setWidth(482);
    state.setHeight(763);
    // Setting width and then height each changed the boxes, so each setter asked for one frame.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(state.boxes().size(), 4);
    // A second of the 25-second lap, however many ticks a busy machine gives it.
    const double start = state.controller().value();
    // One twenty-fifth of the lap is one second of motion.
    ASSERT_TRUE(waitUntil([&] { return state.controller().value() >= start + 1.0 / 25; }));
    // About 6.5 pixels a second at most: far fewer frames than ticks, but it does move.
    EXPECT_GT(frames, 3);
    EXPECT_LT(frames, 30);
    const std::vector<QRectF> now = floatingShapeBoxes(state.controller().value(), QSizeF(482, 763));
    // The boxes the state holds must lie within half a pixel of the exact positions for the
    // current value.
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(std::abs(state.boxes()[i].toRectF().x() - now[i].x()), 0.5);
        EXPECT_LT(std::abs(state.boxes()[i].toRectF().y() - now[i].y()), 0.5);
    }
}

TEST(GridLinesTest, LinesEverySpacingUpToAndIncludingTheEdge) {
    using Lines = std::vector<double>;
    // A 100 by 120 area: vertical lines at 0, 50, 100 and horizontal ones at 0, 50, 100.
    EXPECT_EQ(gridLinePositions(100, 50), (Lines{0, 50, 100}));
    EXPECT_EQ(gridLinePositions(120, 50), (Lines{0, 50, 100}));
    // Only positions up to the extent count: 49 leaves just 0, and 120 stops at 100 because 150
    // lies past the edge.
    EXPECT_EQ(gridLinePositions(49, 50), (Lines{0}));
    EXPECT_EQ(gridLinePositions(0, 50), (Lines{0}));
    // An infinite extent or a zero spacing gives no lines.
    EXPECT_TRUE(gridLinePositions(qInf(), 50).empty());
    EXPECT_TRUE(gridLinePositions(100, 0).empty());

    GridPainter grid;
    // Read through property() so the test sees the defaults that QML sees.
    EXPECT_EQ(grid.property("spacing").toDouble(), 50);
    EXPECT_EQ(grid.property("color").value<QColor>(), QColor::fromRgba(0x0A0066FF));
}

}  // namespace
}  // namespace halvane::ui
