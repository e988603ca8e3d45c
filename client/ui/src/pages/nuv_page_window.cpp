// The main screen's own window controls: minimize, the close dialog and the drag band. The window
// has no frame of the system's, so these are the only way to move, minimize or close it.

#include "app.hpp"
#include "pages/drag_band.hpp"
#include "pages/nuv_page_state.hpp"
#include "platform/desktop.hpp"
#include "widgets/app_dialog.hpp"

namespace halvane::ui {

namespace {

const QString kMinimizeAnswer = QStringLiteral("minimize");
const QString kCloseAnswer = QStringLiteral("close");

}  // namespace

void NuvPageState::minimizeWindow() { context_->desktop->minimizeWindow(); }

void NuvPageState::showCloseDialog() { runCloseDialog(); }

QCoro::Task<void> NuvPageState::runCloseDialog() {
    if (!frame_) {
        co_return;
    }
    QPointer<NuvPageState> self(this);
    Desktop& desktop = *context_->desktop;
    const AppLocalizations& strings = frame_->localizations();
    DialogRequest request{strings.windowTitle(), strings.windowCloseOrMinimize(), {}};
    request.buttons.push_back({strings.minimize(), kMinimizeAnswer});
    request.buttons.push_back({strings.closeApp(), kCloseAnswer});
    request.buttons.push_back({strings.cancel(), QString()});
    const std::optional<QString> choice = co_await frame_->dialogs().ask(std::move(request));
    if (!self || !choice || choice->isEmpty()) {
        co_return;
    }
    if (*choice == kMinimizeAnswer) {
        self->minimizeWindow();
        co_return;
    }
    // Whatever the screen shows, the service is told first; its answer cannot hold the close up
    // for longer than the client's request time-out.
    co_await self->_performDisconnect();
    desktop.closeWindow();
}

void NuvPageState::dragBandPressed(qreal x, qreal y, qreal windowWidth, qreal leftInset, qreal rightInset) {
    if (dragBandStartsDrag(QPointF(x, y), windowWidth, leftInset, rightInset)) {
        context_->desktop->startDragging();
    }
}

}  // namespace halvane::ui
