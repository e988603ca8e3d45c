#include "widgets/app_dialog.hpp"

namespace halvane::ui {

AppDialogs::AppDialogs(QObject* parent) : QObject(parent) {}

AppDialogs::~AppDialogs() { close(std::nullopt); }

QCoro::Task<std::optional<QString>> AppDialogs::ask(DialogRequest request) {
    // A named awaiter: g++ 12 destroys a temporary one inside co_await twice.
    Answer waiting{this, std::move(request), std::nullopt};
    std::optional<QString> answer = co_await waiting;
    co_return answer;
}

void AppDialogs::Answer::await_suspend(std::coroutine_handle<> waiter) {
    // Only one dialog is on screen: the one it replaces closes without an answer first.
    dialogs->close(std::nullopt);
    dialogs->current_ = Open{std::move(request), waiter, &answer};
    emit dialogs->currentChanged();
}

void AppDialogs::choose(int index) {
    if (!current_ || index < 0 || index >= static_cast<int>(current_->request.buttons.size())) {
        dismiss();
        return;
    }
    close(current_->request.buttons[static_cast<std::size_t>(index)].answer);
}

void AppDialogs::dismiss() { close(std::nullopt); }

QStringList AppDialogs::buttonLabels() const {
    QStringList labels;
    if (current_) {
        for (const DialogButton& button : current_->request.buttons) {
            labels.append(button.label);
        }
    }
    return labels;
}

void AppDialogs::close(std::optional<QString> answer) {
    if (!current_) {
        return;
    }
    // The dialog is gone before its waiter runs, so that the waiter may open the next one.
    const Open closing = *std::exchange(current_, std::nullopt);
    *closing.answer = std::move(answer);
    emit currentChanged();
    closing.waiter.resume();
}

}  // namespace halvane::ui
