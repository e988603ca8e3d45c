#include "host_main.hpp"

#include <QGuiApplication>
#include <memory>

#include "command_line.hpp"
#include "engine_window.hpp"
#include "render_backend.hpp"

namespace halvane::host {

int HostMain(int& argc, char** argv) {
    // A program started from a terminal already writes to it, and one started from the desktop
    // has nowhere to write: there is no console to attach.
    // Qt acts on options of its own in the command line (-platform, -reverse, -display, ...): it
    // gets only the program name, and the user interface gets every argument from the kernel's
    // copy of the command line.
    int qt_argc = argc > 0 ? 1 : 0;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QGuiApplication application(qt_argc, qt_argv);
    // The main window decides when the program ends (QuitWhenClosed), not Qt.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ChooseRenderBackend();

    EngineProject project(QStringLiteral("data"));
    project.entry_arguments = GetCommandLineArgumentsUtf8();

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->CreateHidden(QStringLiteral("halvane"), QPoint(10, 10), QSize(1280, 720))) {
        window.reset();
        return 1;
    }
    window->QuitWhenClosed(true);

    QGuiApplication::exec();

    window.reset();
    return 0;
}

}  // namespace halvane::host
