#pragma once

namespace halvane::host {

class UiEngine;

// Registers the screen-information, URL-launching and window-management plug-ins, in this
// order, with the engine.
void RegisterUiPlugins(UiEngine& engine);

}  // namespace halvane::host
