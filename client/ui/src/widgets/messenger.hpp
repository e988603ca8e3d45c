#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace halvane::ui {

// One message bar: a short text at the bottom of the window, optionally with one action.
struct MessageBar {
    QString text;
    // How long the bar stays; absent means the standard time. A bar with an action ignores it.
    std::optional<std::chrono::milliseconds> duration;
    QString actionLabel;           // empty: no action
    std::function<void()> action;  // run when the user presses the action
    bool floating = false;         // drawn inset above the bottom edge rather than across it
    bool error = false;            // drawn on dark red: something the user asked for failed

    static MessageBar plain(QString text, std::optional<std::chrono::milliseconds> duration = std::nullopt);
    static MessageBar floatingBar(QString text, std::optional<std::chrono::milliseconds> duration = std::nullopt);
    static MessageBar withAction(QString text, QString actionLabel, std::function<void()> action);
    // A floating bar on dark red, for the standard time.
    static MessageBar errorBar(QString text);
};

// The app-wide messenger: shows message bars one at a time, in the order they were asked for. A
// bar without an action goes away after its time; a bar with an action stays until the user
// dismisses it or presses the action. It belongs to the frame, not to a screen, so a bar shown
// just before a change of route stays visible on the next screen. The frame's QML draws the
// current bar from the properties below.
class Messenger : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(bool floating READ floating NOTIFY currentChanged)
    Q_PROPERTY(bool error READ error NOTIFY currentChanged)

public:
    static constexpr std::chrono::milliseconds kStandardDuration{4000};

    explicit Messenger(std::chrono::milliseconds standardDuration = kStandardDuration, QObject* parent = nullptr);

    // Queues a bar; it shows at once when no other bar is shown.
    void showBar(MessageBar bar);
    // Takes the shown bar away (the next one in the queue follows); nothing happens without one.
    void hideCurrentBar();

    // The user closes the shown bar.
    Q_INVOKABLE void dismiss() { hideCurrentBar(); }
    // The user presses the shown bar's action: the bar goes away, then the action runs.
    Q_INVOKABLE void runAction();

    bool shown() const { return current_.has_value(); }
    QString text() const { return current_ ? current_->text : QString(); }
    QString actionLabel() const { return current_ ? current_->actionLabel : QString(); }
    bool floating() const { return current_ && current_->floating; }
    bool error() const { return current_ && current_->error; }
    const std::optional<MessageBar>& current() const { return current_; }
    // Texts of the bars still waiting, in order.
    QStringList queuedTexts() const;

signals:
    void currentChanged();
    // Every bar asked for, when it is asked for (whether it shows at once or waits).
    void barRequested(const QString& text);

private:
    void showNext();

    std::chrono::milliseconds standardDuration_;
    std::optional<MessageBar> current_;
    std::deque<MessageBar> queue_;
    QTimer expiry_;
};

}  // namespace halvane::ui
