#include "engine_window.hpp"

#include "ui_plugins.hpp"

namespace halvane::host {

EngineWindow::EngineWindow(const EngineProject& project) : project_(project) {}

EngineWindow::~EngineWindow() { view_controller_.reset(); }

bool EngineWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) {
        return false;
    }
    view_controller_ = UiViewController::Create(ClientArea().size(), project_, *top_window());
    if (!view_controller_) {
        return false;
    }
    RegisterUiPlugins(view_controller_->engine());
    // The view is what the user interface builds, so it exists only once the entry point has run
    // with the plug-ins in place.
    if (!view_controller_->RunEngine()) {
        return false;
    }
    AdoptChildWindow(view_controller_->view());
    view_controller_->engine().SetNextFrameCallback([this] { ShowNormal(); });
    view_controller_->ForceRedraw();
    return true;
}

void EngineWindow::HandleWindowMessage(QWindow* window, const WindowMessage& message) {
    // The engine sees every event of its window itself, through Qt; of the messages it is only
    // told about fonts.
    if (message.type == WindowMessageType::kFontChange && view_controller_) {
        view_controller_->engine().ReloadSystemFonts();
    }
    Win32Window::HandleWindowMessage(window, message);
}

void EngineWindow::BeforeDestroy() {
    // reset() empties the member before it releases the controller, so a message that arrives
    // while the engine shuts down finds no controller.
    view_controller_.reset();
    Win32Window::BeforeDestroy();
}

}  // namespace halvane::host
