/*
 * Runs install_service and uninstall_service against the fake manager, making each step fail in
 * turn with EEXIST. It then checks which calls were made, what went to standard output and the
 * error report.
 */
#include "executable_path.hpp"
#include "fake_service_manager.hpp"
#include "modes.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace halvane::service_host {
namespace {

using testing::FakeServiceManager;

struct Outcome {
    std::vector<std::string> calls;
    std::string out;
    std::optional<std::string> error;
};

// `mode` is any callable that takes the manager. Standard output is captured only around that
// call, and a failure is kept in its report form.
template <class Mode>
Outcome run(Mode mode, const std::string& failing_call)
{
    FakeServiceManager manager;
    manager.failing_call = failing_call;
    manager.failing_code = EEXIST;
    ::testing::internal::CaptureStdout();
    const auto result = mode(manager);
    Outcome outcome{manager.calls(), ::testing::internal::GetCapturedStdout(), std::nullopt};
    if (!result) {
        outcome.error = report_form(result.error());
    }
    return outcome;
}

// A manager failure is wrapped under "IO error in winapi call", with the system error as its
// cause. EEXIST reads as "File exists (os error 17)".
constexpr const char* kManagerError = "IO error in winapi call\n\nCaused by:\n    File exists (os error 17)";

TEST(InstallMode, StopsAtTheFirstFailedStepAndKeepsWhatWasDone)
{
    // Install registers the path of the program that runs it, so the expected line uses this test
    // binary's own path.
    const auto create = "create HalvaneTandrel Halvane " + current_executable_path()->native();
    const std::string describe = "describe HalvaneTandrel Halvane local control service";
    const std::string start = "start HalvaneTandrel installed";
    struct Case {
        std::string failing;
        std::vector<std::string> calls;
    };
    // Install stops at the first failure and undoes nothing. A failed start still lists all three
    // calls, because each call is logged before it fails. On any failure nothing is printed.
    const Case cases[] = {
        {"", {create, describe, start}},
        {"create", {create}},
        {"describe", {create, describe}},
        {"start", {create, describe, start}},
    };
    for (const auto& [failing, calls] : cases) {
        const auto outcome = run(install_service, failing);
        EXPECT_EQ(outcome.calls, calls) << failing;
        if (failing.empty()) {
            EXPECT_EQ(outcome.out, "Service installed successfully\n");
            EXPECT_EQ(outcome.error, std::nullopt);
        } else {
            EXPECT_EQ(outcome.out, "") << failing;
            EXPECT_EQ(outcome.error, kManagerError) << failing;
        }
    }
}

TEST(UninstallMode, IgnoresTheStopResultOnly)
{
    const std::string open = "open HalvaneTandrel";
    const std::string stop = "stop HalvaneTandrel";
    const std::string remove = "delete HalvaneTandrel";
    struct Case {
        std::string failing;
        std::vector<std::string> calls;
        bool succeeds;
    };
    // A failed stop is ignored and delete still runs. A failed open ends before stop; a failed
    // delete comes after stop and is reported.
    const Case cases[] = {
        {"", {open, stop, remove}, true},
        {"stop", {open, stop, remove}, true},
        {"open", {open}, false},
        {"delete", {open, stop, remove}, false},
    };
    for (const auto& [failing, calls, succeeds] : cases) {
        const auto outcome = run(uninstall_service, failing);
        EXPECT_EQ(outcome.calls, calls) << failing;
        EXPECT_EQ(outcome.out, succeeds ? "Service uninstalled successfully\n" : "") << failing;
        EXPECT_EQ(outcome.error, succeeds ? std::nullopt : std::optional<std::string>(kManagerError)) << failing;
    }
}

}  // namespace
}  // namespace halvane::service_host
