/*
 * Tests the service body against a fake service manager, on its own thread. Each test points
 * kChildPathVariable at a shell script or at a missing path, then checks three things: the
 * statuses the fake recorded, the log text, and whether the child process still exists. The
 * fixture's destructor sends a stop and joins, so a test that fails before its own stop still ends
 * the body. The free-standing tests call the control handler and the child wait directly, with no
 * body running.
 */
#include "service_body.hpp"

#include "fake_service_manager.hpp"
#include "spawn_child.hpp"
#include "test_files.hpp"

#include <log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace halvane::service_host {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeServiceManager;

// The three statuses a body reports between start and stop, in this order; only Running accepts
// shutdown as well as stop.
const ServiceStatus kStartPending{ServiceState::StartPending, kAcceptStop, 0, 0, 1, 10000ms};
const ServiceStatus kRunning{ServiceState::Running, kAcceptStop | kAcceptShutdown, 0, 0, 0, 0ms};
const ServiceStatus kStopped{ServiceState::Stopped, 0, 0, 0, 0, 0ms};

bool process_gone(pid_t pid)
{
    // Signal 0 sends nothing and only checks that the pid exists. An unreaped zombie still exists,
    // so true here also means the child was waited for.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The service body on its own thread against the fake manager, with a child script of the test's.
class ServiceBodyTest : public ::testing::Test {
protected:
    // The script goes into the test's own folder, and the variable makes service_main start it.
    void use_child(std::string_view script)
    {
        testing::write_script(dir_ / "tandrel", script);
        ::setenv(kChildPathVariable, (dir_ / "tandrel").c_str(), 1);
    }
    // The variable is process-wide, so leaving it set would point later tests at this folder's
    // script.
    void TearDown() override { ::unsetenv(kChildPathVariable); }

    // When the body never registered, as in a failed registration, there is nothing to stop and
    // the join alone ends it.
    ~ServiceBodyTest() override
    {
        // A test that failed half-way still ends the body it started.
        if (body_.joinable() && eventually([&] { return manager_.registered_name().has_value(); })) {
            manager_.send_control(control::kStop);
        }
        finish_body();
    }

    void start_body()
    {
        // service_main blocks until it gets a stop or fails, so it runs here while the test drives
        // the fake manager.
        body_ = std::thread([this] { service_main(manager_, {}, settings_); });
    }
    void finish_body()
    {
        if (body_.joinable()) {
            body_.join();
        }
    }
    // The failure here is EXPECT and not ASSERT, so a missing file yields 0; callers check the pid
    // is positive before using it.
    pid_t child_pid()
    {
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "pid"); }));
        pid_t pid = 0;
        std::ifstream(dir_ / "pid") >> pid;
        return pid;
    }

    // Members are destroyed in reverse order, after the destructor body has joined the thread, so
    // the folder and the log capture outlive the body.
    testing::TempDir dir_;
    halvane::testing::LogCapture log_;
    FakeServiceManager manager_;
    ServiceBodySettings settings_{5000ms, 10ms};
    std::thread body_;
};

// Runs the same test once with the stop control and once with shutdown.
class StopRequest : public ServiceBodyTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(StopRequest, KillsTheRunningChildAndReportsStopped)
{
    // `exec` keeps the shell's pid, so $$ is the sleeping child's pid. The move after writing
    // pid.tmp makes "pid" appear complete, so child_pid never reads a partial number.
    use_child("echo $$ > \"$(dirname \"$0\")/pid.tmp\"; mv \"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"; exec sleep 30");
    start_body();
    ASSERT_TRUE(manager_.wait_for_state(ServiceState::Running));
    const auto pid = child_pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(process_gone(pid));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(manager_.send_control(GetParam()), kNoError);
    finish_body();
    // The 4-second bound sits below the fixture's 5000ms first setting, so a body that waited that
    // value out instead of seeing the child end fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);  // the child ended, the wait did not run out

    EXPECT_EQ(manager_.registered_name(), "HalvaneTandrel");
    EXPECT_EQ(manager_.statuses(), (std::vector<ServiceStatus>{kStartPending, kRunning, kStopped}));
    EXPECT_TRUE(process_gone(pid)) << "the child was killed and waited for";
    const auto log = log_.text();
    EXPECT_THAT(log, HasSubstr("INFO  tessmoor_windows_service] starting tandrel from \"" + (dir_ / "tandrel").native() + "\"\n"));
    EXPECT_THAT(log, HasSubstr("] spawned child (pid=" + std::to_string(pid) + ")\n"));
    EXPECT_THAT(log, HasSubstr("] received stop signal \u2014 terminating child if running\n"));
    EXPECT_THAT(log, HasSubstr("INFO  tessmoor_windows_service] killed child\n"));

    // Later requests still get their answers and change nothing.
    EXPECT_EQ(manager_.send_control(control::kStop), kNoError);
    EXPECT_EQ(manager_.send_control(control::kShutdown), kNoError);
    EXPECT_EQ(manager_.send_control(control::kInterrogate), kNoError);
    EXPECT_EQ(manager_.send_control(control::kPause), kCallNotImplemented);
    EXPECT_EQ(manager_.statuses().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(StopAndShutdown, StopRequest, ::testing::Values(control::kStop, control::kShutdown));

// The stop is sent from inside the StartPending report, before the body listens. The body still
// reports Running first and only then reads the stop.
TEST_F(ServiceBodyTest, StopWhileStartPendingIsReadAfterRunning)
{
    use_child("exec sleep 30");
    manager_.on_status = [this](const ServiceStatus& status) {
        if (status.state == ServiceState::StartPending) {
            EXPECT_EQ(manager_.send_control(control::kStop), kNoError);
        }
    };
    start_body();
    finish_body();
    EXPECT_EQ(manager_.statuses(), (std::vector<ServiceStatus>{kStartPending, kRunning, kStopped}));
    EXPECT_THAT(log_.text(), HasSubstr("] killed child\n"));
}

// The parent folder does not exist, so spawning fails. The body still reports Running and waits
// for a stop, and with no child there is no "killed child" line.
TEST_F(ServiceBodyTest, MissingChildStillRunsUntilStopped)
{
    const auto missing = (dir_ / "no such dir" / "tandrel").native();
    ::setenv(kChildPathVariable, missing.c_str(), 1);
    start_body();
    ASSERT_TRUE(manager_.wait_for_state(ServiceState::Running));
    EXPECT_EQ(manager_.send_control(control::kStop), kNoError);
    finish_body();

    EXPECT_EQ(manager_.statuses(), (std::vector<ServiceStatus>{kStartPending, kRunning, kStopped}));
    const auto log = log_.text();
    EXPECT_THAT(log, HasSubstr("WARN  tessmoor_windows_service] tandrel executable not found at \"" + missing + "\"\n"));
    EXPECT_THAT(log, HasSubstr("ERROR tessmoor_windows_service] failed to spawn child tandrel: tandrel binary not found: \"" +
                               missing + "\"\n"));
    EXPECT_THAT(log, HasSubstr("] received stop signal \u2014 terminating child if running\n"));
    EXPECT_THAT(log, Not(HasSubstr("killed child")));
}

// The pid is read from the log; 19 is the length of "spawned child (pid=", and stoi stops at the
// closing parenthesis.
TEST_F(ServiceBodyTest, ChildThatEndedBeforeTheStopCountsAsKilled)
{
    use_child("exit 7");
    start_body();
    ASSERT_TRUE(manager_.wait_for_state(ServiceState::Running));
    // Wait, without reaping it, until the child has ended on its own.
    const auto log_before = log_.text();
    const auto at = log_before.find("spawned child (pid=");
    ASSERT_NE(at, std::string::npos);
    const pid_t pid = std::stoi(log_before.substr(at + 19));
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so the body's own reap is what the
    // stop finds and logs as a kill.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);

    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(manager_.send_control(control::kStop), kNoError);
    finish_body();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s) << "the first look finds the child ended";
    EXPECT_EQ(manager_.statuses(), (std::vector<ServiceStatus>{kStartPending, kRunning, kStopped}));
    EXPECT_THAT(log_.text(), HasSubstr("] killed child\n"));
    EXPECT_TRUE(process_gone(pid));
}

// Registration fails with EACCES, so the body returns before its first status and logs the error
// chain.
TEST_F(ServiceBodyTest, FailedRegistrationReportsNothing)
{
    manager_.failing_call = "register";
    manager_.failing_code = EACCES;
    start_body();
    finish_body();
    EXPECT_TRUE(manager_.statuses().empty());
    EXPECT_THAT(log_.text(), HasSubstr("ERROR tessmoor_windows_service] service main failed: register service control handler\n"
                                       "    \n"
                                       "    Caused by:\n"
                                       "        0: IO error in winapi call\n"
                                       "        1: Permission denied (os error 13)\n"));
}

// Each control gets a fresh channel. Destroying the last sender after the call makes wait() return
// Message when the handler sent, and Closed when it did not; interrogate answers kNoError without
// sending.
TEST(ServiceControlHandler, AnswersByTheTable)
{
    struct Case {
        std::uint32_t control;
        std::uint32_t result;
        StopReason channel;
    };
    const Case cases[] = {
        {control::kStop, kNoError, StopReason::Message},
        {control::kShutdown, kNoError, StopReason::Message},
        {control::kInterrogate, kNoError, StopReason::Closed},
        {control::kPreShutdown, kCallNotImplemented, StopReason::Closed},
        {control::kPause, kCallNotImplemented, StopReason::Closed},
        {control::kContinue, kCallNotImplemented, StopReason::Closed},
        {control::kParameterChange, kCallNotImplemented, StopReason::Closed},
        {7, kCallNotImplemented, StopReason::Closed},
        {14, kCallNotImplemented, StopReason::Closed},
        {0, kCallNotImplemented, StopReason::Closed},
        {0xFFFFFFFF, kCallNotImplemented, StopReason::Closed},
    };
    for (const auto& [control, result, channel_state] : cases) {
        // The channel is held in an optional so reset() can drop the sender while the moved-out
        // receiver lives on.
        std::optional<StopChannel> channel(StopChannel::create());
        StopReceiver receiver(std::move(channel->receiver));
        EXPECT_EQ(service_control_handler(control, channel->sender), result) << control;
        channel.reset();  // the last sender: a receiver without a message now sees the channel closed
        EXPECT_EQ(receiver.wait(), channel_state) << control;
    }
}

// After the receiver is gone, send() returns false, yet the handler still answers kNoError.
TEST(ServiceControlHandler, StopAfterTheBodyStoppedListeningIsHarmless)
{
    auto channel = StopChannel::create();
    std::optional<StopReceiver> receiver(std::move(channel.receiver));
    EXPECT_EQ(service_control_handler(control::kStop, channel.sender), kNoError);
    EXPECT_EQ(receiver->wait(), StopReason::Message);
    receiver.reset();
    EXPECT_EQ(service_control_handler(control::kStop, channel.sender), kNoError);
    EXPECT_FALSE(channel.sender.send());
}

// With a 300ms limit and a 50ms step, the wait returns after at least 300ms without killing.
// try_wait then gives an empty inner optional (still running), and the test's own kill ends it
// with signal 9.
TEST(WaitForChildExit, GivesUpAfterTheLimitAndLeavesTheChildRunning)
{
    const std::string sleep = "/bin/sleep";
    const std::string seconds[] = {"30"};
    auto child = start_process(sleep, seconds, false);
    ASSERT_TRUE(child.has_value());
    const auto started = std::chrono::steady_clock::now();
    wait_for_child_exit(*child, 300ms, 50ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 3s);
    const auto running = child->try_wait();
    ASSERT_TRUE(running.has_value());
    EXPECT_FALSE(running->has_value()) << "still running";
    ASSERT_TRUE(child->kill().has_value());
    const auto status = child->wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->debug_form(), "ExitStatus(ExitStatus(signal: 9))");
}

}  // namespace
}  // namespace halvane::service_host
