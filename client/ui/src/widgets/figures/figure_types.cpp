/*
 * Registers the seven figure types with QML under one module name at version 1.0, so QML that
 * imports the module can create them by these type names. The work runs inside a function-local
 * static's initializer, which C++ runs once even when calls race, so repeated calls register
 * nothing twice.
 */
#include "widgets/figures/figure_types.hpp"

#include <QQmlEngine>

#include "widgets/figures/arc_growing_indicator_state.hpp"
#include "widgets/figures/blurred_ring.hpp"
#include "widgets/figures/connection_animation_state.hpp"
#include "widgets/figures/floating_shapes_state.hpp"
#include "widgets/figures/grid_painter.hpp"
#include "widgets/figures/page_on_screen.hpp"
#include "widgets/figures/radial_glow.hpp"

namespace halvane::ui {

void registerFigureTypes() {
    static const bool registered = [] {
        constexpr const char* kModule = "Halvane.Ui.Figures";
        qmlRegisterType<ConnectionAnimationState>(kModule, 1, 0, "ConnectionAnimationState");
        qmlRegisterType<ArcGrowingIndicatorState>(kModule, 1, 0, "ArcGrowingIndicatorState");
        qmlRegisterType<FloatingShapesState>(kModule, 1, 0, "FloatingShapesState");
        qmlRegisterType<GridPainter>(kModule, 1, 0, "GridPainter");
        qmlRegisterType<BlurredRing>(kModule, 1, 0, "BlurredRing");
        qmlRegisterType<RadialGlow>(kModule, 1, 0, "RadialGlow");
        qmlRegisterType<PageOnScreen>(kModule, 1, 0, "PageOnScreen");
        return true;
    }();
    // The flag only carries the one-time initializer; Q_UNUSED keeps the compiler quiet about it.
    Q_UNUSED(registered);
}

}  // namespace halvane::ui
