// The credential store on a private Secret Service (see support/run_with_keyring.sh).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "settings/keychain_credential_store.hpp"

namespace halvane::ui {
namespace {

const QString kService = QStringLiteral("Halvane/keychain-store-test");

// Reads the password; `resumed` tells whether the read ever came back.
QCoro::Task<void> readPassword(CredentialStore& store, bool& resumed) {
    auto password = co_await store.read(QStringLiteral("password"));
    resumed = true;
}

TEST(KeychainCredentialStore, AStoreEndedWhileTheDesktopAnswersAReadLeavesTheJobWhole) {
    ASSERT_TRUE(QCoro::waitFor(KeychainCredentialStore(kService).write(QStringLiteral("password"), QStringLiteral("pw"))));

    auto ending = std::make_unique<KeychainCredentialStore>(kService);
    bool resumed = false;
    QCoro::Task<void> reading = readPassword(*ending, resumed);
    // A job starts from the event loop: deliver that, so the request is with the desktop.
    QCoreApplication::sendPostedEvents();
    ending.reset();

    // The desktop answers the read of the ended store first, and then this one.
    KeychainCredentialStore next(kService);
    const auto password = QCoro::waitFor(next.read(QStringLiteral("password")));
    ASSERT_TRUE(password.has_value()) << password.error().toStdString();
    EXPECT_EQ(*password, QStringLiteral("pw"));
    EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace halvane::ui
