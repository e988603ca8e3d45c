/*
 * Builds message bars through chained factories and shows them one at a time from a first-in,
 * first-out queue. showBar queues a bar and promotes it at once when none is current;
 * hideCurrentBar clears the current bar and promotes the next. showNext starts the single-shot
 * expiry timer only for bars without an action, so bars with one stay until dismissed or run. The
 * timer's timeout feeds back into hideCurrentBar.
 */
#include "widgets/messenger.hpp"

#include <QStringList>

namespace halvane::ui {

MessageBar MessageBar::plain(QString text, std::optional<std::chrono::milliseconds> duration) {
    MessageBar bar;
    bar.text = std::move(text);
    bar.duration = duration;
    return bar;
}

MessageBar MessageBar::floatingBar(QString text, std::optional<std::chrono::milliseconds> duration) {
    MessageBar bar = plain(std::move(text), duration);
    bar.floating = true;
    return bar;
}

MessageBar MessageBar::withAction(QString text, QString actionLabel, std::function<void()> action) {
    // No duration is passed, so the bar keeps the standard one; showNext skips the timer for bars
    // with an action anyway.
    MessageBar bar = plain(std::move(text));
    bar.actionLabel = std::move(actionLabel);
    bar.action = std::move(action);
    return bar;
}

MessageBar MessageBar::errorBar(QString text) {
    // Built on floatingBar, so an error bar is always floating and lasts the standard time.
    MessageBar bar = floatingBar(std::move(text));
    bar.error = true;
    return bar;
}

Messenger::Messenger(std::chrono::milliseconds standardDuration, QObject* parent)
    : QObject(parent), standardDuration_(standardDuration) {
    expiry_.setSingleShot(true);
    connect(&expiry_, &QTimer::timeout, this, &Messenger::hideCurrentBar);
}

void Messenger::showBar(MessageBar bar) {
    emit barRequested(bar.text);
    queue_.push_back(std::move(bar));
    if (!current_) {
        showNext();
    }
}

void Messenger::hideCurrentBar() {
    if (!current_) {
        return;
    }
    expiry_.stop();
    current_.reset();
    showNext();
    // showNext already emits currentChanged when it promotes a bar, so the signal here fires only
    // when the queue was empty. This avoids a second signal for a single change.
    if (!current_) {
        emit currentChanged();
    }
}

void Messenger::runAction() {
    if (!current_ || !current_->action) {
        return;
    }
    // The action may show a bar of its own, which must come after this one has gone.
    const std::function<void()> action = current_->action;
    // The action is copied first because hideCurrentBar resets current_, and the stored function
    // goes with it.
    hideCurrentBar();
    action();
}

QStringList Messenger::queuedTexts() const {
    QStringList texts;
    for (const MessageBar& bar : queue_) {
        texts.append(bar.text);
    }
    return texts;
}

void Messenger::showNext() {
    if (queue_.empty()) {
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    if (!current_->action) {
        // For example, a plain bar with no duration expires after standardDuration_, which is 4000
        // ms by default.
        expiry_.start(current_->duration.value_or(standardDuration_));
    }
    emit currentChanged();
}

}  // namespace halvane::ui
