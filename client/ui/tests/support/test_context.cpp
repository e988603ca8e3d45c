/*
 * Assembles an AppContext whose preferences live under the temporary folder, falls back to a
 * memory credential store when none is given, and installs the context last, once every field is
 * set.
 */
#include "test_context.hpp"

namespace halvane::ui::testing {

TestContext::TestContext(QString webBaseUrl, std::unique_ptr<CredentialStore> credentials,
                         std::chrono::milliseconds requestTimeout) {
    if (!credentials) {
        auto memory = std::make_unique<MemoryCredentialStore>();
        // The raw pointer is taken before ownership moves into the settings, so
        // memoryCredentials() stays null when the caller supplied a store.
        memoryCredentials_ = memory.get();
        credentials = std::move(memory);
    }
    context_.version = VersionInfo{QStringLiteral("halvane"), QStringLiteral("0.1.0"), QStringLiteral("Halvane")};
    context_.settings = std::make_unique<SavedSettings>(
        PreferenceStore(folder_.path() + QStringLiteral("/Halvane/halvane/preferences.json")), std::move(credentials));
    context_.network = std::make_unique<QNetworkAccessManager>();
    context_.webBaseUrl = std::move(webBaseUrl);
    context_.requestTimeout = requestTimeout;
    context_.osReleasePath = folder_.path() + QStringLiteral("/os-release");
    auto desktop = std::make_unique<RecordingDesktop>();
    desktop_ = desktop.get();
    context_.desktop = std::move(desktop);
    installation_.emplace(context_);
}

}  // namespace halvane::ui::testing
