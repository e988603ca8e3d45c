#pragma once

namespace halvane::host {

// The windowed program: runs the user interface in the main window until the window is closed.
// Returns 0 after a normal close, 1 when the main window or the user interface in it cannot be
// created (no window is shown then).
int HostMain(int& argc, char** argv);

}  // namespace halvane::host
