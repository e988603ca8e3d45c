#pragma once

namespace halvane::ui {

// Makes the painted figures' C++ parts known to QML as the module "Halvane.Ui.Figures" 1.0; the
// figures themselves are the QML files in qml/widgets. Once per process.
void registerFigureTypes();

}  // namespace halvane::ui
