/*
 * Pops the top page, or goes home when one page or none remains; a screen with no app state is
 * left alone.
 */
#include "router/navigation.hpp"

#include "app.hpp"
#include "constants/routes.hpp"
#include "router/app_router.hpp"

namespace halvane::ui {

void maybePopOrGoHome(AppRouter& router) {
    if (!router.maybePop()) {
        router.go(QString::fromLatin1(routes::kHome));
    }
}

void maybePopOrGoHome(QObject* screen) {
    if (TessmoorAppState* app = TessmoorAppState::of(screen)) {
        maybePopOrGoHome(*app->router());
    }
}

}  // namespace halvane::ui
