#pragma once

#include <QSize>
#include <memory>

#include "ui_engine/engine_project.hpp"
#include "ui_engine/ui_engine.hpp"

class QQuickItem;
class QQuickWindow;

namespace halvane::host {

// Owns the engine and its view. The view is the window's content item, into which the user
// interface builds its root item; it exists once the engine has run.
class UiViewController {
public:
    // Null when the engine cannot be created.
    static std::unique_ptr<UiViewController> Create(QSize client_size, const EngineProject& project,
                                                    QQuickWindow& window);
    // Destroys the user interface's items, then the engine that made them.
    ~UiViewController();

    UiViewController(const UiViewController&) = delete;
    UiViewController& operator=(const UiViewController&) = delete;

    UiEngine& engine() { return *engine_; }

    // Runs the engine, which builds the view's content; false when it could not.
    bool RunEngine();

    // The view; null until the engine has run.
    QQuickItem* view() const;

    void ForceRedraw() { engine_->ScheduleFrame(); }

private:
    UiViewController(QQuickWindow& window, std::unique_ptr<UiEngine> engine);

    QQuickWindow& window_;
    std::unique_ptr<UiEngine> engine_;
    bool running_ = false;
};

}  // namespace halvane::host
