// Runs the GoogleTest cases inside a Qt GUI application, so that coroutines, network replies and
// QML have an event loop (QCoro::waitFor spins it while a test waits).

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
