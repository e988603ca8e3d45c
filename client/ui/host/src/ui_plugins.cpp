/*
 * Wires the three host plug-ins into the engine, each through a registrar carrying the name under
 * which the user interface finds it.
 */
#include "ui_plugins.hpp"

#include "halvane_ui_engine.h"
#include "plugins/screen_plugin.hpp"
#include "plugins/url_plugin.hpp"
#include "plugins/window_plugin.hpp"
#include "ui_engine/ui_engine.hpp"

namespace halvane::host {

void RegisterUiPlugins(UiEngine& engine) {
    RegisterScreenPlugin(engine.GetRegistrar(ui_engine::kScreenPlugin));
    RegisterUrlPlugin(engine.GetRegistrar(ui_engine::kUrlPlugin));
    RegisterWindowPlugin(engine.GetRegistrar(ui_engine::kWindowPlugin));
}

}  // namespace halvane::host
