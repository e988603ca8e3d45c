/*
 * Keeps the installed AppContext in a file-level pointer. Each Installation saves the previous
 * context and restores it when destroyed, so installations must end in reverse order of creation.
 */
#include "app_context.hpp"

namespace halvane::ui {

namespace {

AppContext* installedContext = nullptr;

}  // namespace

AppContext& AppContext::current() {
    Q_ASSERT_X(installedContext, "AppContext::current", "no AppContext is installed");
    return *installedContext;
}

AppContext::Installation::Installation(AppContext& context) : previous_(installedContext) {
    installedContext = &context;
}

AppContext::Installation::~Installation() { installedContext = previous_; }

}  // namespace halvane::ui
