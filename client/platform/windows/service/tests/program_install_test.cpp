/*
 * Runs the service host's --install and --uninstall as whole processes and checks the exit code,
 * printed text, unit file content and systemctl calls of each run. Every test installs a copy of
 * the program in a folder whose name has a blank, "$" and "%", and points it through environment
 * variables at a private unit folder and a shell-script systemctl. options() gives every run the
 * same environment, so the systemctl log grows across the runs of one test until a test empties
 * it. Some tests preload a recorder of sync and naming calls to check their order on disk, and one
 * has systemd-analyze parse the written unit.
 */
#include "program_run.hpp"
#include "test_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace halvane::service_host::testing {
namespace {

using ::testing::HasSubstr;

// Records each call's arguments, one line per call, and fails the calls that name $FAIL_VERB.
constexpr std::string_view kFakeSystemctl = R"(echo "$*" >> "$SYSTEMCTL_LOG"
case " $* " in *" $FAIL_VERB "*) exit 1 ;; esac
exit 0)";

// A copy of the service host installed in a folder whose name has a blank, "$" and "%", against
// a unit folder and a systemctl of the test's own.
class Installation : public ::testing::Test {
protected:
    // The folders must exist before the copy and the script. The empty log makes systemctl_calls()
    // return "" when a run made no call, which the refusal tests expect.
    void SetUp() override
    {
        std::filesystem::create_directory(units_);
        std::filesystem::create_directory(program_folder_);
        std::filesystem::copy_file(SERVICE_HOST_EXE, program());
        // The script appends to the file named by SYSTEMCTL_LOG, which options() points at the log
        // created next.
        write_script(dir_ / "systemctl", kFakeSystemctl);
        write_text(dir_ / "systemctl.log", "");
    }

    [[nodiscard]] std::filesystem::path program() const { return program_folder_ / "tessmoor_windows_service"; }
    [[nodiscard]] std::filesystem::path unit() const { return units_ / "HalvaneTandrel.service"; }

    // With the default "none" every call succeeds, because the script fails only when one of the
    // arguments equals the verb given.
    ProgramResult run(const std::string& option, const std::string& fail_verb = "none")
    {
        return run_program(options(option, fail_verb));
    }

    ProgramOptions options(const std::string& option, const std::string& fail_verb = "none")
    {
        ProgramOptions options;
        options.program = program().native();
        options.argv = {options.program, option};
        // HALVANE_UNIT_DIR and HALVANE_SYSTEMCTL replace the defaults that environment_for sets
        // (/nonexistent/units and /bin/false), so the install writes into units_ and calls the
        // script.
        options.environment = {
            {"HALVANE_UNIT_DIR", units_.native()},
            {"HALVANE_SYSTEMCTL", (dir_ / "systemctl").native()},
            {"SYSTEMCTL_LOG", (dir_ / "systemctl.log").native()},
            {"FAIL_VERB", fail_verb},
        };
        return options;
    }

    std::string systemctl_calls() { return read_text(dir_ / "systemctl.log"); }

    // `options` with the recorder of syncs and namings preloaded, logging to sync_log().
    ProgramOptions recording_syncs(ProgramOptions options)
    {
        options.environment["LD_PRELOAD"] = SYNC_RECORDER;
        options.environment["SYNC_LOG"] = sync_log().native();
        // The recorder is loaded ahead of the sanitizer's runtime in a sanitized build.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // Any inherited sanitizer options are kept and the check is appended. With none inherited,
        // the value is ":verify_asan_link_order=0".
        options.environment["ASAN_OPTIONS"] = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
        return options;
    }

    [[nodiscard]] std::filesystem::path sync_log() const { return dir_ / "sync.log"; }

    // dir_ must stay declared first: units_ and program_folder_ are built from it in declaration
    // order.
    TempDir dir_;
    std::filesystem::path units_ = dir_ / "units";
    std::filesystem::path program_folder_ = dir_ / "Program Files $HOME 100%";
};

TEST_F(Installation, InstallThenUninstall)
{
    const auto installed = run("--install");
    EXPECT_EQ(installed.exit_code, 0) << installed.err;
    EXPECT_EQ(installed.out, "Service installed successfully\n");
    // environment_for removes an inherited HALVANE_LOG, so the program runs with its default log
    // filter.
    EXPECT_EQ(installed.err, "") << "no record with the default filter";
    // The ExecStart path is quoted and its "%" is written as "%%", while the blank and "$HOME"
    // stay as they are.
    EXPECT_EQ(read_text(unit()), "[Unit]\n"
                                 "Description=Halvane local control service\n"
                                 "\n"
                                 "[Service]\n"
                                 "Type=notify\n"
                                 "User=root\n"
                                 "ExecStart=\"" + dir_.path().native() + "/Program Files $HOME 100%%/tessmoor_windows_service\"\n"
                                 "KillMode=mixed\n"
                                 "Restart=no\n"
                                 "\n"
                                 "[Install]\n"
                                 "WantedBy=multi-user.target\n");
    // The install reloads systemd before enabling and again before starting.
    EXPECT_EQ(systemctl_calls(), "--quiet daemon-reload\n"
                                 "--quiet enable HalvaneTandrel.service\n"
                                 "--quiet daemon-reload\n"
                                 "--quiet start HalvaneTandrel.service\n");
    // Exactly one entry, the unit, so whatever the install wrote under another name has been
    // removed or renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(units_), {}), 1) << "no temporary file is left";

    const auto uninstalled = run("--uninstall");
    EXPECT_EQ(uninstalled.exit_code, 0) << uninstalled.err;
    EXPECT_EQ(uninstalled.out, "Service uninstalled successfully\n");
    EXPECT_FALSE(std::filesystem::exists(unit()));
    // EndsWith, because the log still holds the install's four calls; the uninstall adds stop,
    // disable and a reload after them.
    EXPECT_THAT(systemctl_calls(), ::testing::EndsWith("--quiet start HalvaneTandrel.service\n"
                                                       "--quiet stop --no-block HalvaneTandrel.service\n"
                                                       "--quiet disable HalvaneTandrel.service\n"
                                                       "--quiet daemon-reload\n"));
}

TEST_F(Installation, SystemdReadsBackTheProgramPath)
{
    // systemd's own reader checks that the command it parsed names an executable file.
    if (std::system("command -v systemd-analyze >/dev/null") != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    ASSERT_EQ(run("--install").exit_code, 0);
    // The unit path is passed as $0 and quoted inside the script, so its blank does not split it.
    // 2>&1 puts systemd-analyze's findings into out.
    const auto verified = run_program({"/bin/sh", {"sh", "-c", "systemd-analyze verify \"$0\" 2>&1", unit().native()}, {}, {}});
    EXPECT_EQ(verified.exit_code, 0) << verified.out;
    EXPECT_EQ(verified.out, "");

    // With the program moved away, the message names the folder with a single "%", which shows
    // that systemd read "%%" back as the path that was installed.
    std::filesystem::rename(program(), program_folder_ / "moved");
    const auto moved = run_program({"/bin/sh", {"sh", "-c", "systemd-analyze verify \"$0\" 2>&1", unit().native()}, {}, {}});
    EXPECT_THAT(moved.out, HasSubstr("Program Files $HOME 100%/tessmoor_windows_service is not executable"));
}

TEST_F(Installation, UnitFileReachesTheDiskBeforeSuccessIsReported)
{
    const auto installed = run_program(recording_syncs(options("--install")));

    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    // Each time the unit file gets its name, its content was synced before and its folder after.
    std::vector<std::string> calls;
    // The recorder writes one call per line as "name from to"; a sync line has only its path after
    // the name.
    std::istringstream log(read_text(sync_log()));
    for (std::string line; std::getline(log, line);) {
        calls.push_back(line);
    }
    int placed = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::istringstream call(calls[i]);
        std::string name;
        std::string from;
        std::string to;
        call >> name >> from >> to;
        // Only link and rename give the unit file its name; every other call is skipped.
        if (name != "link" && name != "rename") {
            continue;
        }
        ++placed;
        EXPECT_EQ(to, unit().native());
        // The line before each naming must be the sync of the file being named, and the line after
        // it the sync of the unit folder; at the first or last line the empty string makes the
        // check fail.
        EXPECT_EQ(i > 0 ? calls[i - 1] : "", "fsync " + from);
        EXPECT_EQ(i + 1 < calls.size() ? calls[i + 1] : "", "fsync " + units_.native());
    }
    // At least one naming must have been seen, or the loop above checked nothing.
    EXPECT_GE(placed, 1) << read_text(sync_log());
}

// Once the unit file has its name, a folder sync that fails cannot be undone: a replaced file is
// gone, and removing a new one is a folder change that is no safer. The content was synced before
// the name, so the file is whole either way; only the name may not survive a power loss. The
// install goes on, with a warning, so systemd knows the file that is there.
TEST_F(Installation, FolderSyncThatFailsAfterTheUnitFileHasItsNameIsAWarning)
{
    // Each naming call is tried in turn, so the warning path is covered whether the unit file is
    // placed by link or by rename.
    for (const std::string placing : {"link", "rename"}) {
        SCOPED_TRACE(placing);
        auto install = recording_syncs(options("--install"));
        install.environment["FAIL_FOLDER_SYNC_AFTER"] = placing;
        // The warning is printed only when the log filter admits warnings.
        install.environment["HALVANE_LOG"] = "warn";

        const auto installed = run_program(install);

        // ASSERT, because without a failed folder sync in the log the case under test did not
        // happen.
        ASSERT_THAT(read_text(sync_log()), HasSubstr("fsync " + units_.native() + " failed\n"));
        EXPECT_EQ(installed.exit_code, 0) << installed.err;
        EXPECT_EQ(installed.out, "Service installed successfully\n");
        EXPECT_THAT(installed.err, HasSubstr("WARN  tessmoor_windows_service] unit file \"" + unit().native() +
                                             "\" is in place, but its folder could not be synced, so it may not "
                                             "survive a power loss: Os { code: 5, kind: Uncategorized, message: "
                                             "\"Input/output error\" }\n"));
        EXPECT_THAT(read_text(unit()), HasSubstr("Description=Halvane local control service\n"));
        EXPECT_EQ(systemctl_calls(), "--quiet daemon-reload\n"
                                     "--quiet enable HalvaneTandrel.service\n"
                                     "--quiet daemon-reload\n"
                                     "--quiet start HalvaneTandrel.service\n");
        // A failed folder sync must not leave a temporary file in the unit folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(units_), {}), 1) << "no temporary file is left";

        // Reset for the next pass: without the removal the next install would stop at the existing
        // unit. Without the emptied log, the exact comparison of systemctl calls would fail.
        std::filesystem::remove(unit());
        std::filesystem::remove(sync_log());
        write_text(dir_ / "systemctl.log", "");
    }
}

// The exit code tells how the run went, also when nobody reads what the program writes.
TEST_F(Installation, OutputsNobodyReadsChangeNoExitCode)
{
    // The uninstall cases run before any install, so they fail for want of a unit file and exit 1;
    // the last case installs.
    const struct {
        const char* name;
        const char* option;
        Stream out;
        Stream err;
        int exit_code;
    } cases[] = {
        {"failure, error output closed", "--uninstall", Stream::collected, Stream::closed, 1},
        {"failure, error output's reader gone", "--uninstall", Stream::collected, Stream::reader_gone, 1},
        {"success, output's reader gone", "--install", Stream::reader_gone, Stream::collected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto streams = options(c.option);
        streams.out = c.out;
        streams.err = c.err;

        const auto result = run_program(streams);

        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    }
    // The unit exists after the last case, so the install finished although nothing read its
    // output.
    EXPECT_TRUE(std::filesystem::exists(unit()));
}

TEST_F(Installation, ExistingServiceIsNotChanged)
{
    // A unit of the same name that the program did not write.
    write_text(unit(), "[Unit]\nDescription=someone else's\n");
    const auto result = run("--install");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    // The install stops with "File exists" (os error 17), before any systemctl call, and leaves
    // the file's content as it was.
    EXPECT_EQ(result.err, "Error: IO error in winapi call\n\nCaused by:\n    File exists (os error 17)\n");
    EXPECT_EQ(read_text(unit()), "[Unit]\nDescription=someone else's\n");
    EXPECT_EQ(systemctl_calls(), "");
}

TEST_F(Installation, UninstallOfAMissingServiceFails)
{
    const auto result = run("--uninstall");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    // No unit file gives "No such file or directory" (os error 2) before any systemctl call.
    EXPECT_EQ(result.err, "Error: IO error in winapi call\n\nCaused by:\n    No such file or directory (os error 2)\n");
    EXPECT_EQ(systemctl_calls(), "");
}

TEST_F(Installation, FailedSystemctlSteps)
{
    struct Case {
        std::string option;
        std::string fail_verb;
        int exit_code;
        bool unit_left;
    };
    const Case cases[] = {
        {"--install", "enable", 1, false},   // not set to start automatically: not created
        {"--install", "start", 1, true},     // installed, only the start failed
        {"--uninstall", "stop", 0, false},   // a service that does not stop is removed all the same
        {"--uninstall", "disable", 1, true},
    };
    for (const auto& [option, fail_verb, exit_code, unit_left] : cases) {
        // An uninstall needs an installed service first; its systemctl calls run with every verb
        // succeeding.
        if (option == "--uninstall") {
            ASSERT_EQ(run("--install").exit_code, 0);
        }
        const auto result = run(option, fail_verb);
        EXPECT_EQ(result.exit_code, exit_code) << fail_verb;
        EXPECT_EQ(std::filesystem::exists(unit()), unit_left) << fail_verb;
        if (exit_code != 0) {
            // The message names the systemctl path, the failed verb and the service.
            EXPECT_EQ(result.err, "Error: IO error in winapi call\n\nCaused by:\n    " + (dir_ / "systemctl").native() +
                                      " " + fail_verb + " HalvaneTandrel.service failed with exit status 1\n");
        }
        // Clears the unit for the next case; when no unit was left, remove just returns false.
        std::filesystem::remove(unit());
    }
}

TEST_F(Installation, PathThatSystemdCannotRunIsRefused)
{
    // Reassigning the folder changes program() and therefore options(), so this copy is the one
    // the install registers.
    program_folder_ = dir_ / "back\\slash";
    std::filesystem::create_directory(program_folder_);
    std::filesystem::copy_file(SERVICE_HOST_EXE, program());
    const auto result = run("--install");
    EXPECT_EQ(result.exit_code, 1);
    // A path with a backslash is refused as "Invalid argument" (os error 22), before a unit file
    // is written or systemctl is called.
    EXPECT_EQ(result.err, "Error: IO error in winapi call\n\nCaused by:\n    Invalid argument (os error 22)\n");
    EXPECT_FALSE(std::filesystem::exists(unit()));
    EXPECT_EQ(systemctl_calls(), "");
}

}  // namespace
}  // namespace halvane::service_host::testing
