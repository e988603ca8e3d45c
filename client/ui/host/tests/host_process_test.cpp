// Runs the real halvane program with stand-in user interfaces and checks what it does from the
// outside: its exit code, and what the stand-in records of the window and the arguments it got.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// The test's own environment; RunHost copies it into the child's.
extern char** environ;

namespace {

struct HostRun {
    int exit_code = -1;
    QJsonObject record;
};

// Starts <layout>/halvane with the arguments and extra environment, waits for it to end (killing
// it after a minute) and reads what the stand-in recorded.
HostRun RunHost(const std::string& layout, const std::vector<std::string>& arguments,
                std::vector<std::string> environment) {
    // The scratch directory and its record are removed when RunHost returns, which is after the
    // record has been read.
    QTemporaryDir scratch;
    const std::string record_path = scratch.filePath(QStringLiteral("record.json")).toStdString();
    const std::string program = std::string(HOST_LAYOUTS_DIR) + "/" + layout + "/halvane";

    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.push_back("HALVANE_FIXTURE_RECORD=" + record_path);
    // The first value of a name wins in getenv; the test's own settings come first.
    bool has_platform = false;
    // Also looks at inherited entries, so any platform that is already set, including one from
    // MonitorPlatform, keeps the offscreen default out.
    for (const std::string& entry : environment) {
        has_platform = has_platform || entry.starts_with("QT_QPA_PLATFORM=");
    }
    if (!has_platform) {
        environment.insert(environment.begin(), "QT_QPA_PLATFORM=offscreen");
    }

    // argv[0] is the program path. posix_spawn takes non-const pointers, hence the casts.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // envp points into the strings of environment, which is held by value and so stays alive until
    // the spawn.
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    HostRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    // Polls every 20 ms with WNOHANG. On timeout it sends SIGKILL, then does a blocking waitpid so
    // that the child is reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << program << " did not end";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal reports -1, the same as one that was never started.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    QFile file(QString::fromStdString(record_path));
    if (file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable record leaves an empty object, so value() falls back to each
        // caller's default.
        run.record = QJsonDocument::fromJson(file.readAll()).object();
    }
    return run;
}

// One monitor at the given DPI, written where the offscreen platform reads it.
std::string MonitorPlatform(const QTemporaryDir& dir, int dpi) {
    // Each DPI gets its own file, so the cases in one test can share one directory.
    const QString path = dir.filePath(QStringLiteral("monitor_%1.json").arg(dpi));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // A single 3840x2160 monitor whose logical DPI is set against a base of 96; for example, 144
    // gives a device pixel ratio of 1.5.
    file.write(QStringLiteral(R"({"screens":[{"name":"m","x":0,"y":0,"width":3840,"height":2160,)"
                              R"("logicalDpi":%1,"logicalBaseDpi":96}]})")
                   .arg(dpi)
                   .toUtf8());
    // The returned entry names QT_QPA_PLATFORM, so RunHost adds no default platform of its own.
    return "QT_QPA_PLATFORM=offscreen:configfile=" + path.toStdString();
}

const std::vector<std::string> kCloseWhenShown{"HALVANE_FIXTURE_CLOSE_WHEN_SHOWN=1"};

TEST(HostProcess, ShowsAfterTheFirstFrameAndEndsWithZeroWhenClosed) {
    const HostRun run = RunHost("fixture_host", {}, kCloseWhenShown);

    EXPECT_EQ(run.exit_code, 0);
    // A default of true means a missing key fails the check rather than passing it.
    EXPECT_FALSE(run.record.value("visibleAtEntry").toBool(true));
    // The window became visible only after the engine had drawn the user interface.
    EXPECT_GE(run.record.value("framesBeforeShow").toInt(), 1);
    EXPECT_EQ(run.record.value("shownState").toString(), "normal");
    EXPECT_EQ(run.record.value("title").toString(), "halvane");
    EXPECT_EQ(run.record.value("iconSizes").toArray(), (QJsonArray{16, 32, 64, 128, 256}));
}

TEST(HostProcess, RegistersThePluginsInOrderAndHandsOnTheVersionBlock) {
    const HostRun run = RunHost("fixture_host", {}, kCloseWhenShown);

    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.record.value("abi").toInt(), 1);
    EXPECT_EQ(run.record.value("plugins").toArray(),
              (QJsonArray{QJsonArray{"halvane.plugin.screen", "halvane::host::ScreenPlugin"},
                          QJsonArray{"halvane.plugin.url", "halvane::host::UrlPlugin"},
                          QJsonArray{"halvane.plugin.window", "halvane::host::WindowPlugin"}}));
    const QJsonObject version = run.record.value("version").toObject();
    EXPECT_EQ(version.value("FileVersion").toString(), "0.1.0");
    EXPECT_EQ(version.value("ProductVersion").toString(), "0.1.0");
    EXPECT_EQ(version.value("FileDescription").toString(), "Halvane Gui");
    EXPECT_EQ(version.value("InternalName").toString(), "halvane");
    EXPECT_EQ(version.value("ProductName").toString(), "halvane");
    EXPECT_EQ(version.value("OriginalFilename").toString(), "halvane");
    EXPECT_FALSE(version.value("CompanyName").toString().isEmpty());
    EXPECT_TRUE(version.contains("LegalCopyright"));
}

TEST(HostProcess, HandsOnEveryArgumentAfterTheProgramPath) {
    // An argument that is not UTF-8 becomes the empty text.
    const HostRun run = RunHost("fixture_host", {"one", "two words", "", "\xff\xfe", "中文"}, kCloseWhenShown);

    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.record.value("arguments").toArray(), (QJsonArray{"one", "two words", "", "", "中文"}));
    EXPECT_TRUE(run.record.value("argvTerminated").toBool());
}

// If the host acted on these options, -platform bogus would fail to start, -reverse would give
// rtl, and -qwindowgeometry would move the window. The expectations check that none of this
// happens.
TEST(HostProcess, QtsOwnOptionsAreHandedOnAndChangeNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"-platform", "bogus"},
        {"-reverse"},
        {"-display", "x"},
        {"-qwindowgeometry", "300x200+40+50"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        const HostRun run = RunHost("fixture_host", arguments, kCloseWhenShown);

        ASSERT_EQ(run.exit_code, 0);
        QJsonArray handed_on;
        for (const std::string& argument : arguments) {
            handed_on.append(QString::fromStdString(argument));
        }
        EXPECT_EQ(run.record.value("arguments").toArray(), handed_on);
        EXPECT_EQ(run.record.value("layoutDirection").toString(), "ltr");
        // The default window: origin 10,10 and size 1280x720, at 96 DPI.
        EXPECT_EQ(run.record.value("geometryAtEntry").toArray(), (QJsonArray{10, 10, 1280, 720}));
        EXPECT_EQ(run.record.value("shownState").toString(), "normal");
    }
}

TEST(HostProcess, WithoutArgumentsTheListIsEmpty) {
    const HostRun run = RunHost("fixture_host", {}, kCloseWhenShown);

    ASSERT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.record.value("arguments").toArray().isEmpty());
}

TEST(HostProcess, CreatesTheWindowAtTheMonitorsScale) {
    struct Case {
        int dpi;
        double device_pixel_ratio;
        QRect physical;
    };
    const Case cases[] = {
        {96, 1.0, {10, 10, 1280, 720}},
        {120, 1.25, {12, 12, 1600, 900}},
        {144, 1.5, {15, 15, 1920, 1080}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const HostRun run = RunHost("fixture_host", {}, {MonitorPlatform(dir, c.dpi), kCloseWhenShown[0]});

        ASSERT_EQ(run.exit_code, 0);
        const double ratio = run.record.value("devicePixelRatio").toDouble();
        ASSERT_DOUBLE_EQ(ratio, c.device_pixel_ratio);
        const QJsonArray geometry = run.record.value("geometryAtEntry").toArray();
        ASSERT_EQ(geometry.size(), 4);
        // Qt places windows on whole device-independent pixels, so the origin can be off by the
        // part of a pixel that the scale leaves; the size is exact.
        EXPECT_NEAR(geometry[0].toInt() * ratio, c.physical.x(), 1.0);
        EXPECT_NEAR(geometry[1].toInt() * ratio, c.physical.y(), 1.0);
        // The size divides exactly: 1600 device pixels at 1.25 are 1280 logical pixels, which give
        // 1600 again.
        EXPECT_EQ(std::lround(geometry[2].toInt() * ratio), c.physical.width());
        EXPECT_EQ(std::lround(geometry[3].toInt() * ratio), c.physical.height());
    }
}

TEST(HostProcess, EndsWithOneWithoutAWindowWhenTheUserInterfaceCannotStart) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"app.so missing", "no_app_host", {}},
        {"entry point missing", "no_entry_host", {}},
        {"entry point fails", "fixture_host", {"HALVANE_FIXTURE_ENTRY_RESULT=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = RunHost(c.layout, {}, c.environment);

        EXPECT_EQ(run.exit_code, 1);
        EXPECT_FALSE(run.record.contains("framesBeforeShow"));
    }
}

}  // namespace
