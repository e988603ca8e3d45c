/*
 * Creates the engine for a window, sizes the window's content item to the client size, and records
 * whether the entry point succeeded, so the view is exposed only after a successful run.
 * Destruction removes the items under the content item before the engine member is destroyed.
 */
#include "ui_engine/ui_view_controller.hpp"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace halvane::host {

std::unique_ptr<UiViewController> UiViewController::Create(QSize client_size, const EngineProject& project,
                                                           QQuickWindow& window) {
    std::unique_ptr<UiEngine> engine = UiEngine::Create(project, window);
    if (!engine) {
        return nullptr;
    }
    // Sized before the engine runs, so the content item already has the client size when the entry
    // point builds into it.
    window.contentItem()->setSize(client_size);
    return std::unique_ptr<UiViewController>(new UiViewController(window, std::move(engine)));
}

UiViewController::UiViewController(QQuickWindow& window, std::unique_ptr<UiEngine> engine)
    : window_(window), engine_(std::move(engine)) {}

UiViewController::~UiViewController() {
    // Items made by the engine must not outlive it: their bindings refer to its contexts.
    QList<QPointer<QQuickItem>> items;
    for (QQuickItem* item : window_.contentItem()->childItems()) {
        items.append(item);
    }
    for (const QPointer<QQuickItem>& item : items) {
        delete item.data();
    }
}

bool UiViewController::RunEngine() {
    running_ = engine_->Run();
    return running_;
}

QQuickItem* UiViewController::view() const { return running_ ? window_.contentItem() : nullptr; }

}  // namespace halvane::host
