#pragma once

#include <memory>

#include "ui_engine/engine_project.hpp"
#include "ui_engine/ui_view_controller.hpp"
#include "win32_window.hpp"

namespace halvane::host {

// The main window: runs the user interface in the UI engine's view and shows itself once the
// engine has drawn its first frame.
class EngineWindow final : public Win32Window {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

protected:
    void HandleWindowMessage(QWindow* window, const WindowMessage& message) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    EngineProject project_;
    std::unique_ptr<UiViewController> view_controller_;
};

}  // namespace halvane::host
