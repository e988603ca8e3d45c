/*
 * Runs the built host program as a separate process and checks its exit code, output and log
 * records in console, install, uninstall and service modes. In console mode the child is a shell
 * script that writes its arguments, working directory, inherited variable and ignored-signal mask
 * under $RESULTS.
 */
#include "program_run.hpp"
#include "test_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace halvane::service_host::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Records what it was started with in $RESULTS, speaks on standard output and exits with 3.
constexpr std::string_view kProbeChild = R"(printf '%s\n' "$#" "$@" > "$RESULTS/args"
pwd > "$RESULTS/cwd"
printf '%s' "$CHILD_PROBE" > "$RESULTS/env"
sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > "$RESULTS/ignored_signals"
echo "child says hello"
exit 3)";

class ConsoleMode : public ::testing::Test {
protected:
    // emplace keeps an entry the caller already gave. The working directory is the temp dir so the
    // child's pwd can be compared with it.
    ProgramOptions console(const std::filesystem::path& child, std::map<std::string, std::string> environment = {})
    {
        environment.emplace("NUV_TANDREL_EXE", child.native());
        environment.emplace("RESULTS", dir_.path().native());
        environment.emplace("CHILD_PROBE", "inherited value");
        auto options = service_host({"--console"}, std::move(environment));
        options.working_directory = dir_.path();
        return options;
    }

    TempDir dir_;
};

TEST_F(ConsoleMode, RunsTheChildInTheForegroundAndLogsItsExitStatus)
{
    write_script(dir_ / "tandrel", kProbeChild);
    const auto result = run_program(console(dir_ / "tandrel", {{"HALVANE_LOG", "info"}}));

    // The child exits with 3, yet the host exits with 0.
    EXPECT_EQ(result.exit_code, 0) << "the child's code is not passed on";
    EXPECT_EQ(result.out, "child says hello\n");
    // "$#" is 1 and the only argument is --no-daemon.
    EXPECT_EQ(read_text(dir_ / "args"), "1\n--no-daemon\n");
    EXPECT_EQ(read_text(dir_ / "cwd"), dir_.path().native() + "\n");
    EXPECT_EQ(read_text(dir_ / "env"), "inherited value");
    // The program ignores SIGPIPE for itself only.
    EXPECT_EQ(std::stoull(read_text(dir_ / "ignored_signals"), nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u);

    // Each record starts with a UTC timestamp to the second, the level padded to five characters
    // and the target name.
    const std::string record = R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z INFO  tessmoor_windows_service\] )";
    EXPECT_THAT(result.err, MatchesRegex(record + R"(windows service wrapper starting \(console or service\))" + "\n" +
                                         record + "running in console mode\n" +
                                         record + R"(starting tandrel from "[^"]*/tandrel")" + "\n" +
                                         record + "spawned child pid=[0-9]+\n" +
                                         record + R"(child exited: ExitStatus\(ExitStatus\(3\)\))" + "\n"));
}

// Without HALVANE_LOG no record reaches stderr, while the child's output still does.
TEST_F(ConsoleMode, DefaultFilterWritesNoRecords)
{
    write_script(dir_ / "tandrel", kProbeChild);
    const auto result = run_program(console(dir_ / "tandrel"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "child says hello\n");
}

TEST_F(ConsoleMode, MissingChildIsAnError)
{
    const auto missing = (dir_ / "missing" / "tandrel").native();
    // Both a path that does not exist and an empty path give exit code 1 and name the path in
    // quotes.
    for (const auto& [path, shown] : {std::pair{missing, missing}, std::pair{std::string(), std::string()}}) {
        const auto result = run_program(console(path));
        EXPECT_EQ(result.exit_code, 1) << path;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: tandrel binary not found: \"" + shown + "\"\n");
    }
}

TEST_F(ConsoleMode, ChildThatCannotRunIsAnErrorWithItsCause)
{
    // Mode 0644 leaves the file not executable, so the spawn fails with EACCES. The error shows it
    // as the cause.
    write_text(dir_ / "tandrel", "not a program\n", 0644);
    const auto result = run_program(console(dir_ / "tandrel"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: failed to spawn tandrel at \"" + (dir_ / "tandrel").native() +
                              "\"\n\nCaused by:\n    Permission denied (os error 13)\n");
}

TEST_F(ConsoleMode, ChildPathWithBlanksQuotesAndBackslashes)
{
    const auto folder = dir_ / "with blank\\and \"quote\"";
    std::filesystem::create_directory(folder);
    write_script(folder / "tandrel", kProbeChild);
    const auto result = run_program(console(folder / "tandrel", {{"HALVANE_LOG", "info"}}));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_text(dir_ / "args"), "1\n--no-daemon\n");
    // The log shows the path in quoted form, with backslash and quote escaped, while the child
    // itself still ran from that folder.
    EXPECT_THAT(result.err, HasSubstr("] starting tandrel from \"" + dir_.path().native() +
                                      "/with blank\\\\and \\\"quote\\\"/tandrel\"\n"));
}

TEST_F(ConsoleMode, ChildBesideTheProgramByDefault)
{
    const auto folder = dir_ / "installed here";
    std::filesystem::create_directory(folder);
    // NUV_TANDREL_EXE is not set here, so the host finds tandrel in the folder of its own copy.
    std::filesystem::copy_file(SERVICE_HOST_EXE, folder / "tessmoor_windows_service");
    write_script(folder / "tandrel", kProbeChild);

    ProgramOptions options;
    options.program = (folder / "tessmoor_windows_service").native();
    options.argv = {"tessmoor_windows_service", "--console"};
    options.environment = {{"RESULTS", dir_.path().native()}, {"HALVANE_LOG", "info"}};
    const auto result = run_program(options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_text(dir_ / "args"), "1\n--no-daemon\n");
    EXPECT_THAT(result.err, HasSubstr("] starting tandrel from \"" + (folder / "tandrel").native() + "\"\n"));
}

TEST(CommandLine, OneModeRunsByFixedPrecedence)
{
    TempDir dir;
    write_script(dir / "tandrel", "exit 0");
    struct Case {
        std::vector<std::string> argv;
        std::string record;
    };
    // Arguments that are not exact options fall through to service mode, which fails outside
    // systemd with this message.
    const std::string service_mode = "Error: Failed to start service dispatcher";
    const Case cases[] = {
        {{"host", "--install", "--console"}, "] running in console mode\n"},
        {{"--console"}, "] running in console mode\n"},
        {{"host", "--uninstall", "--install"}, "] install service\n"},
        {{"host", "x", "--uninstall"}, "] uninstall service\n"},
        {{"host", "--Console"}, service_mode},
        {{"host", "--install=yes"}, service_mode},
        {{"host", "-uninstall"}, service_mode},
    };
    for (const auto& [argv, record] : cases) {
        auto options = service_host({}, {{"HALVANE_LOG", "info"}, {"NUV_TANDREL_EXE", (dir / "tandrel").native()}});
        // The whole argv is replaced, so its first element takes part in choosing the mode, which
        // is why "--console" alone selects console mode.
        options.argv = argv;
        const auto result = run_program(options);
        EXPECT_THAT(result.err, HasSubstr(record)) << ::testing::PrintToString(argv);
    }
}

TEST(ServiceMode, OutsideSystemdIsAnError)
{
    // "--unknown" is no option, so service mode runs. The expected cause is ENOTCONN (os error
    // 107), which the dispatcher returns when NOTIFY_SOCKET is unset.
    const auto result = run_program(service_host({"--unknown"}));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: Failed to start service dispatcher\n"
                          "\n"
                          "Caused by:\n"
                          "    0: IO error in winapi call\n"
                          "    1: Transport endpoint is not connected (os error 107)\n");
}

}  // namespace
}  // namespace halvane::service_host::testing
