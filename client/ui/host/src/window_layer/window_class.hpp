#pragma once

class QWindow;

namespace halvane::host {

// The one window class of the host: what every top-level window it creates shares (the
// application icon in all its sizes and the arrow cursor). It is registered on first use and
// unregistered when no window object is left, which releases the icon images.
class WindowClassRegistry {
public:
    static bool registered();
    static void Register();
    static void Unregister();

    // Gives a window the class's icon and cursor; the class must be registered.
    static void ApplyTo(QWindow& window);
};

}  // namespace halvane::host
