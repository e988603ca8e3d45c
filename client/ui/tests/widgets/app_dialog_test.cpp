/*
 * Tests AppDialogs, whose ask() opens a dialog and hands back an awaitable answer. Each test
 * starts a coroutine that awaits ask(), then closes the dialog by choose(), dismiss(), a newer
 * ask() or destroying AppDialogs, and checks what the coroutine received. The tests expect one
 * dialog shown at a time: every way of closing ends the waiter, with an answer or with nullopt.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qt_printing.hpp"
#include "widgets/app_dialog.hpp"

namespace halvane::ui {
namespace {

// Button labels differ from their answers (button 0 answers "no", button 1 "yes"), so a test can
// tell that the answer string comes back and not the label.
DialogRequest signOutQuestion() {
    return {QStringLiteral("Sign Out"), QStringLiteral("Are you sure?"),
            {{QStringLiteral("Cancel"), QStringLiteral("no")}, {QStringLiteral("Sign Out"), QStringLiteral("yes")}}};
}

// Starts an ask() that records its answer once it completes.
struct Asker {
    bool done = false;
    std::optional<QString> answer;

    // A QCoro task starts at once and runs up to the co_await before ask() returns, so the caller
    // sees the dialog shown and done still false. The test reads done and answer afterwards
    // instead of awaiting the task.
    QCoro::Task<void> ask(AppDialogs& dialogs, DialogRequest request) {
        auto answered = co_await dialogs.ask(std::move(request));
        answer = answered;
        done = true;
    }
};

struct CloseCase {
    const char* name;
    std::function<void(AppDialogs&)> close;
    std::optional<QString> answer;
};

TEST(AppDialogs, AnswersWithThePressedButtonOrNone) {
    // Index 2 is one past the two buttons, so choose(2) is expected to close the dialog with no
    // answer, exactly like dismissal.
    const std::vector<CloseCase> cases{
        {"first button", [](AppDialogs& d) { d.choose(0); }, QStringLiteral("no")},
        {"second button", [](AppDialogs& d) { d.choose(1); }, QStringLiteral("yes")},
        {"dismissed", [](AppDialogs& d) { d.dismiss(); }, std::nullopt},
        {"no such button", [](AppDialogs& d) { d.choose(2); }, std::nullopt},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppDialogs dialogs;
        Asker asker;
        asker.ask(dialogs, signOutQuestion());
        ASSERT_TRUE(dialogs.shown());
        EXPECT_FALSE(asker.done);
        EXPECT_EQ(dialogs.title(), QStringLiteral("Sign Out"));
        EXPECT_EQ(dialogs.text(), QStringLiteral("Are you sure?"));
        EXPECT_EQ(dialogs.buttonLabels(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign Out")}));

        c.close(dialogs);
        EXPECT_TRUE(asker.done);
        EXPECT_EQ(asker.answer, c.answer);
        EXPECT_FALSE(dialogs.shown());
        EXPECT_TRUE(dialogs.buttonLabels().isEmpty());
        // A second answer for the same dialog goes nowhere.
        dialogs.choose(1);
        EXPECT_EQ(asker.answer, c.answer);
    }
}

TEST(AppDialogs, ANewerDialogOrTheFrameGoingAwayAnswersNone) {
    auto dialogs = std::make_unique<AppDialogs>();
    Asker first;
    Asker second;
    first.ask(*dialogs, signOutQuestion());
    // Opening this second dialog while the first is shown ends the first waiter at once with
    // nullopt. Destroying AppDialogs then ends the second the same way, which is why dialogs lives
    // in a unique_ptr that can be reset mid-test.
    second.ask(*dialogs, {QStringLiteral("Window"), QStringLiteral("Close?"), {{QStringLiteral("Close"), QStringLiteral("close")}}});
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.answer, std::nullopt);
    EXPECT_EQ(dialogs->title(), QStringLiteral("Window"));

    dialogs.reset();
    EXPECT_TRUE(second.done);
    EXPECT_EQ(second.answer, std::nullopt);
}

TEST(AppDialogs, TheWaiterMayOpenTheNextDialogAtOnce) {
    AppDialogs dialogs;
    std::optional<QString> secondAnswer;
    auto twoQuestions = [&]() -> QCoro::Task<void> {
        auto first = co_await dialogs.ask(signOutQuestion());
        if (first == QStringLiteral("yes")) {
            secondAnswer = co_await dialogs.ask(signOutQuestion());
        }
    };
    twoQuestions();
    // Answering "yes" resumes the coroutine, which calls ask() again from inside the first answer.
    // The check shows that this new dialog stays shown and is not cleared once the first answer
    // has been delivered.
    dialogs.choose(1);
    ASSERT_TRUE(dialogs.shown());
    dialogs.choose(0);
    EXPECT_EQ(secondAnswer, QStringLiteral("no"));
}

}  // namespace
}  // namespace halvane::ui
