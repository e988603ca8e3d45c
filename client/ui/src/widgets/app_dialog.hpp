#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <optional>
#include <vector>

#include <QCoroTask>

namespace halvane::ui {

// One button of a dialog: the text shown and the answer the dialog closes with when it is pressed.
struct DialogButton {
    QString label;
    QString answer;
};

// What a dialog shows: a title, a text and its buttons, left to right. The caller builds the texts
// in the language of the moment.
struct DialogRequest {
    QString title;
    QString text;
    std::vector<DialogButton> buttons;
};

// The frame's dialogs, one at a time. A screen's state object awaits ask(): it completes with the
// answer of the pressed button, or with none when the dialog was closed some other way (Escape, a
// click outside, the frame going away, or a newer dialog taking its place). The frame's QML draws
// the current dialog from the properties below and reports back through choose() and dismiss().
class AppDialogs : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QStringList buttonLabels READ buttonLabels NOTIFY currentChanged)

public:
    explicit AppDialogs(QObject* parent = nullptr);
    // A dialog still open answers none.
    ~AppDialogs() override;

    QCoro::Task<std::optional<QString>> ask(DialogRequest request);

    // The user pressed the button at `index`; an index without a button counts as a dismissal.
    Q_INVOKABLE void choose(int index);
    // The dialog went away without a button.
    Q_INVOKABLE void dismiss();

    bool shown() const { return current_.has_value(); }
    QString title() const { return current_ ? current_->request.title : QString(); }
    QString text() const { return current_ ? current_->request.text : QString(); }
    QStringList buttonLabels() const;

signals:
    void currentChanged();

private:
    struct Open {
        DialogRequest request;
        std::coroutine_handle<> waiter;
        std::optional<QString>* answer = nullptr;
    };
    // Suspends ask() until the dialog it opened is answered.
    struct Answer {
        AppDialogs* dialogs;
        DialogRequest request;
        std::optional<QString> answer;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        std::optional<QString> await_resume() { return std::move(answer); }
    };

    void close(std::optional<QString> answer);

    std::optional<Open> current_;
};

}  // namespace halvane::ui
