#pragma once

namespace halvane::ui {

// Makes the screens' state objects creatable from QML under "Halvane.Ui.State" (once per process).
void registerStateTypes();

}  // namespace halvane::ui
