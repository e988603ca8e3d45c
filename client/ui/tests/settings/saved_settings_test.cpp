// The saved settings with the real credential store: a private Secret Service on a private session
// bus (see support/run_with_keyring.sh), inspected independently over D-Bus.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include "event_loop.hpp"
#include "secret_service.hpp"
#include "test_context.hpp"
#include "settings/saved_credentials.hpp"
#include "settings/keychain_credential_store.hpp"

namespace halvane::ui {
namespace {

using testing::preferenceFile;
using testing::secretsInTheStore;

// Writes raw bytes as the preference file, creating its folder first, so a test can start from
// content an earlier installation might have left.
void writePreferenceFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class SavedSettingsTest : public ::testing::Test {
protected:
    // Each call makes a new store on the same service name, so separate SavedSettings instances
    // share one set of secrets.
    static std::unique_ptr<CredentialStore> keychain() {
        return std::make_unique<KeychainCredentialStore>(QStringLiteral("Halvane/halvane-test"));
    }

    // The private keyring outlives each test, so the secrets written here are removed to keep them
    // from leaking into the next test.
    void TearDown() override {
        for (const char* key : {"password", "token"}) {
            QCoro::waitFor(settings().remove(QString::fromLatin1(key)));
        }
    }

    SavedSettings& settings() { return test.settings(); }
    // A failed read counts as a test failure and is then treated as absent; `value_or` turns the
    // outer result into just the optional string.
    std::optional<QString> read(const char* key) {
        auto value = QCoro::waitFor(settings().getString(QString::fromLatin1(key)));
        EXPECT_TRUE(value.has_value()) << key;
        return value.value_or(std::nullopt);
    }

    // The context uses the real keychain store in place of its in-memory credential store.
    testing::TestContext test{QStringLiteral("https://127.0.0.1:9"), keychain()};
};

// The username must land in the preference file, while the password and token must appear only
// among the secrets listed over D-Bus.
TEST_F(SavedSettingsTest, SecretsLiveOnlyInTheCredentialStore) {
    ASSERT_TRUE(QCoro::waitFor(settings().setString(QStringLiteral("username"), QStringLiteral("a@b.c"))));
    ASSERT_TRUE(QCoro::waitFor(settings().setString(QStringLiteral("password"), QStringLiteral("pw-1234"))));
    ASSERT_TRUE(QCoro::waitFor(settings().setString(QStringLiteral("token"), QStringLiteral("tok-5678"))));

    const QJsonObject file = preferenceFile(test.preferenceFile());
    EXPECT_EQ(file.value(QStringLiteral("username")).toString(), QStringLiteral("a@b.c"));
    EXPECT_FALSE(file.contains(QStringLiteral("password")));
    EXPECT_FALSE(file.contains(QStringLiteral("token")));
    const QStringList secrets = secretsInTheStore();
    EXPECT_TRUE(secrets.contains(QStringLiteral("pw-1234")));
    EXPECT_TRUE(secrets.contains(QStringLiteral("tok-5678")));

    // Another client of the same store reads them back.
    SavedSettings other(PreferenceStore(test.folder() + QStringLiteral("/other.json")), keychain());
    EXPECT_EQ(*QCoro::waitFor(other.getString(QStringLiteral("password"))), QStringLiteral("pw-1234"));
    EXPECT_EQ(*QCoro::waitFor(other.getString(QStringLiteral("token"))), QStringLiteral("tok-5678"));
}

// The password left in the file is moved by the credential check. Afterwards the file has no
// password but keeps its other keys, and the store holds the old password.
TEST_F(SavedSettingsTest, PasswordLeftByAnEarlierInstallationMovesToTheStore) {
    writePreferenceFile(test.preferenceFile(), R"({"username":"a@b.c","password":"old-pw","app_locale":"zh"})");

    auto credentials = QCoro::waitFor(hasSavedCredentials(settings()));
    ASSERT_TRUE(credentials.has_value());
    EXPECT_TRUE(*credentials);

    const QJsonObject file = preferenceFile(test.preferenceFile());
    EXPECT_FALSE(file.contains(QStringLiteral("password")));
    EXPECT_EQ(file.value(QStringLiteral("app_locale")).toString(), QStringLiteral("zh"));
    EXPECT_TRUE(secretsInTheStore().contains(QStringLiteral("old-pw")));
    EXPECT_EQ(read("password"), QStringLiteral("old-pw"));
}

TEST_F(SavedSettingsTest, SignOutRemovesCredentialsAndKeepsTheRest) {
    // A stale token already in the file lets the test show that removing "token" clears the file
    // copy as well as the stored one.
    writePreferenceFile(test.preferenceFile(), R"({"token":"stale-token"})");
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"username", "a@b.c"}, {"password", "pw"}, {"token", "tok"}, {"user_nickname", "n"},
             {"user_avatar", "https://img.example.net/a.png"}, {"invite_code", "INV"}}) {
        ASSERT_TRUE(QCoro::waitFor(settings().setString(QString::fromLatin1(key), QString::fromLatin1(value))));
    }
    ASSERT_TRUE(QCoro::waitFor(settings().setInt(QStringLiteral("token_expires_at"), 1'700'000'000'000)));

    // Sign-out removes exactly these three keys; everything else written above must survive.
    for (const char* key : {"username", "password", "token"}) {
        ASSERT_TRUE(QCoro::waitFor(settings().remove(QString::fromLatin1(key))));
    }

    EXPECT_EQ(read("username"), std::nullopt);
    EXPECT_EQ(read("password"), std::nullopt);
    EXPECT_EQ(read("token"), std::nullopt);  // the stale copy in the file went too
    EXPECT_EQ(read("user_nickname"), QStringLiteral("n"));
    EXPECT_EQ(read("user_avatar"), QStringLiteral("https://img.example.net/a.png"));
    EXPECT_EQ(read("invite_code"), QStringLiteral("INV"));
    EXPECT_EQ(*QCoro::waitFor(settings().getInt(QStringLiteral("token_expires_at"))), 1'700'000'000'000);
    EXPECT_FALSE(secretsInTheStore().contains(QStringLiteral("pw")));
    EXPECT_FALSE(preferenceFile(test.preferenceFile()).contains(QStringLiteral("token")));
}

// Values an earlier installation wrote keep their kinds. The JSON held inside a string stays a
// plain string, and a key that was never written reads as nullopt.
TEST_F(SavedSettingsTest, ValuesWrittenByAnEarlierInstallationAreReadBack) {
    writePreferenceFile(test.preferenceFile(),
                        R"({"app_locale":"zh","connect_on_launch":true,"token_expires_at":1712345678901,)"
                        R"("last_connected_node_json":"{\"id\":\"7\"}"})");
    EXPECT_EQ(read("app_locale"), QStringLiteral("zh"));
    EXPECT_EQ(read("last_connected_node_json"), QStringLiteral(R"({"id":"7"})"));
    EXPECT_EQ(*QCoro::waitFor(settings().getBool(QStringLiteral("connect_on_launch"))), true);
    EXPECT_EQ(*QCoro::waitFor(settings().getInt(QStringLiteral("token_expires_at"))), 1712345678901);
    EXPECT_EQ(*QCoro::waitFor(settings().getBool(QStringLiteral("never_written"))), std::nullopt);
    // A value of the wrong kind is a failure, not a silent default.
    EXPECT_FALSE(QCoro::waitFor(settings().getString(QStringLiteral("connect_on_launch"))).has_value());
}

// Reads the password the way a screen does; `resumed` tells whether the read ever came back.
QCoro::Task<void> readPassword(SavedSettings& settings, bool& resumed) {
    // `resumed` is set only if the coroutine continues after the awaited read.
    auto password = co_await settings.getString(QStringLiteral("password"));
    resumed = true;
}

// The password in the file makes the read wait on the store before it goes on to the file. Ending
// the settings during that wait must neither resume the coroutine nor touch the file.
TEST_F(SavedSettingsTest, AReadStillWaitingWhenTheSettingsEndNeverResumes) {
    // With a password left in the file, the read goes on to the file and to the store once the
    // store has answered: that is where it would find the settings gone.
    const QString file = test.folder() + QStringLiteral("/ending.json");
    writePreferenceFile(file, R"({"password":"old-pw"})");
    auto ending = std::make_unique<SavedSettings>(PreferenceStore(file), keychain());
    bool resumed = false;
    QCoro::Task<void> reading = readPassword(*ending, resumed);
    ending.reset();
    // A fixed time, since it shows that nothing resumes.
    testing::runEventsFor(std::chrono::seconds(1));
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(preferenceFile(file).contains(QStringLiteral("password")));
    // The store still serves its other clients.
    EXPECT_EQ(read("password"), std::nullopt);
}

TEST(HasSavedCredentials, NeedsATrimmedUserNameAndAPassword) {
    struct Case {
        std::optional<QString> username;
        std::optional<QString> password;
        bool expected;
    };
    for (const Case& c : {
             Case{QStringLiteral(" a@b.c "), QStringLiteral("pw"), true},
             Case{QStringLiteral("   "), QStringLiteral("pw"), false},
             Case{QStringLiteral("a@b.c"), QString(""), false},
             Case{QStringLiteral("a@b.c"), std::nullopt, false},
             Case{std::nullopt, QStringLiteral("pw"), false},
             Case{QStringLiteral("a@b.c"), QStringLiteral(" "), true},
         }) {
        testing::TestContext test;
        if (c.username) {
            ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QStringLiteral("username"), *c.username)));
        }
        if (c.password) {
            // The password goes straight into the in-memory store, skipping SavedSettings, so only
            // the check's own reads are exercised.
            test.memoryCredentials()->entries.insert(QStringLiteral("password"), *c.password);
        }
        auto result = QCoro::waitFor(hasSavedCredentials(test.settings()));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected) << c.username.value_or("(none)").toStdString() << " / "
                                       << c.password.value_or("(none)").toStdString();
    }
}

// When the store is unavailable, the file's password is still returned and stays in the file. A
// new secret write fails and is never put in the file in its place.
TEST(CredentialStoreUnavailable, SecretsReadAsAbsentAndAnOldPasswordStaysWhereItIs) {
    testing::TestContext test;
    test.memoryCredentials()->unavailable = true;
    writePreferenceFile(test.preferenceFile(), R"({"password":"old-pw"})");
    // The old value still serves, and is not thrown away while it cannot be moved.
    EXPECT_EQ(*QCoro::waitFor(test.settings().getString(QStringLiteral("password"))), QStringLiteral("old-pw"));
    EXPECT_TRUE(preferenceFile(test.preferenceFile()).contains(QStringLiteral("password")));
    // A new secret is never written to the file instead.
    EXPECT_FALSE(QCoro::waitFor(test.settings().setString(QStringLiteral("token"), QStringLiteral("t"))).has_value());
    EXPECT_FALSE(preferenceFile(test.preferenceFile()).contains(QStringLiteral("token")));
    EXPECT_EQ(*QCoro::waitFor(test.settings().getString(QStringLiteral("token"))), std::nullopt);
}

// All eight combinations are run: an old copy in the file or not, a store that reads or fails, and
// a read before the write or not. A successful write of a new password must always drop the file
// copy.
TEST(CredentialStoreAcceptsASecret, NoCopyStaysInThePreferenceFile) {
    for (const bool copyInFile : {false, true}) {
        for (const bool storeReadable : {true, false}) {
            for (const bool readFirst : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "copy in file " << copyInFile << ", store readable "
                                                  << storeReadable << ", read first " << readFirst);
                testing::TestContext test;
                testing::MemoryCredentialStore& store = *test.memoryCredentials();
                SavedSettings& settings = test.settings();
                const QString password = QStringLiteral("password");
                if (copyInFile) {
                    writePreferenceFile(test.preferenceFile(), R"({"password":"old-pw","username":"a@b.c"})");
                }
                store.unreadable = !storeReadable;
                if (readFirst) {
                    QCoro::waitFor(settings.getString(password));
                }

                ASSERT_TRUE(QCoro::waitFor(settings.setString(password, QStringLiteral("new-pw"))));
                EXPECT_FALSE(preferenceFile(test.preferenceFile()).contains(password));
                // Whatever the store later says, the old password never comes back.
                store.unreadable = true;
                EXPECT_EQ(*QCoro::waitFor(settings.getString(password)), std::nullopt);
                store.unreadable = false;
                EXPECT_EQ(*QCoro::waitFor(settings.getString(password)), QStringLiteral("new-pw"));
                // Dropping the file's password leaves its other keys in place.
                if (copyInFile) {
                    EXPECT_EQ(preferenceFile(test.preferenceFile()).value(QStringLiteral("username")).toString(),
                              QStringLiteral("a@b.c"));
                }
            }
        }
    }
}

}  // namespace
}  // namespace halvane::ui
