#pragma once

#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "memory_credential_store.hpp"
#include "qt_printing.hpp"
#include "app_context.hpp"
#include "recording_desktop.hpp"

namespace halvane::ui::testing {

// An AppContext for one test: preferences in a fresh folder, secrets in memory (or the given
// store), a recording desktop, a short request time-out, installed as the current context while
// it lives.
class TestContext {
public:
    // The default web base is a loopback port where nothing listens: no test reaches out by accident.
    explicit TestContext(QString webBaseUrl = QStringLiteral("https://127.0.0.1:9"),
                         std::unique_ptr<CredentialStore> credentials = nullptr,
                         std::chrono::milliseconds requestTimeout = std::chrono::milliseconds(3000));

    AppContext& context() { return context_; }
    SavedSettings& settings() { return *context_.settings; }
    // The in-memory store, when the context was built without one of its own.
    MemoryCredentialStore* memoryCredentials() { return memoryCredentials_; }
    RecordingDesktop& desktop() { return *desktop_; }
    QString preferenceFile() const { return context_.settings->preferences().filePath(); }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    MemoryCredentialStore* memoryCredentials_ = nullptr;
    RecordingDesktop* desktop_ = nullptr;
    AppContext context_;
    std::optional<AppContext::Installation> installation_;
};

}  // namespace halvane::ui::testing
