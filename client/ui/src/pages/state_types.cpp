/*
 * Registers the five screens' state types and the figure types with QML under "Halvane.Ui.State"
 * 1.0, so a page can declare them as elements.
 */
#include "pages/state_types.hpp"

#include <QQmlEngine>

#include "pages/login_page_state.hpp"
#include "pages/nuv_node_selection_page_state.hpp"
#include "pages/nuv_page_state.hpp"
#include "pages/nuv_settings_page_state.hpp"
#include "pages/privacy_page_state.hpp"
#include "widgets/figures/figure_types.hpp"

namespace halvane::ui {

void registerStateTypes() {
    // A function-local static is initialised only on the first call, and C++ makes that
    // initialisation thread-safe, so later calls register nothing again.
    static const bool registered = [] {
        qmlRegisterType<NuvPageState>("Halvane.Ui.State", 1, 0, "NuvPageState");
        qmlRegisterType<NuvNodeSelectionPageState>("Halvane.Ui.State", 1, 0, "NuvNodeSelectionPageState");
        qmlRegisterType<PrivacyPageState>("Halvane.Ui.State", 1, 0, "PrivacyPageState");
        qmlRegisterType<LoginPageState>("Halvane.Ui.State", 1, 0, "LoginPageState");
        qmlRegisterType<NuvSettingsPageState>("Halvane.Ui.State", 1, 0, "NuvSettingsPageState");
        registerFigureTypes();
        return true;
    }();
    // The flag exists only to hold the once-only initialiser.
    Q_UNUSED(registered);
}

}  // namespace halvane::ui
