#include "pages/state_types.hpp"

#include <QQmlEngine>

#include "pages/nuv_node_selection_page_state.hpp"
#include "pages/nuv_page_state.hpp"
#include "pages/privacy_page_state.hpp"

namespace halvane::ui {

void registerStateTypes() {
    static const bool registered = [] {
        qmlRegisterType<NuvPageState>("Halvane.Ui.State", 1, 0, "NuvPageState");
        qmlRegisterType<NuvNodeSelectionPageState>("Halvane.Ui.State", 1, 0, "NuvNodeSelectionPageState");
        qmlRegisterType<PrivacyPageState>("Halvane.Ui.State", 1, 0, "PrivacyPageState");
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace halvane::ui
