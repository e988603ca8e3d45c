#pragma once

class QObject;

namespace halvane::ui {

class AppRouter;

// Closes the current page; when there is none to close, goes to "/".
void maybePopOrGoHome(AppRouter& router);
// The same for a screen of the frame (nothing happens outside a frame).
void maybePopOrGoHome(QObject* screen);

}  // namespace halvane::ui
