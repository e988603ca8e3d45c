#pragma once

#include <QCoroTask>
#include <QString>

namespace halvane::ui {

// The one road from the screens' state objects to the desktop: the host's URL-launching and
// window plug-ins and the clipboard. The entry point installs the real one on the AppContext;
// tests install a recording stand-in. Nothing else calls those plug-ins or the clipboard.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Whether the address can be opened in the default browser.
    virtual QCoro::Task<bool> canLaunchUrl(QString url) = 0;
    // Opens the address in the default browser; whether that worked.
    virtual QCoro::Task<bool> launchUrl(QString url) = 0;

    virtual void minimizeWindow() = 0;
    virtual void closeWindow() = 0;
    // Lets the user move the frameless window with the pointer that is pressed now.
    virtual void startDragging() = 0;

    virtual void setClipboardText(QString text) = 0;
};

}  // namespace halvane::ui
