/*
 * Runs the service host as systemd starts a notify-type service: NOTIFY_SOCKET names a datagram
 * socket the test binds, at a file path or an abstract address, and NUV_TANDREL_EXE names a shell
 * script the host starts as its child. The tests read the notify messages in order, learn the
 * child's pid from a file the script writes, stop the host with SIGTERM, and check that the child
 * is gone, that STOPPING=1 comes once, and what the log says. A last test names a socket nobody
 * binds and expects the start to fail.
 */
#include "program_run.hpp"
#include "test_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>

namespace halvane::service_host::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// The datagram socket that systemd listens on for a notify-type service, bound by the test.
class NotifyListener {
public:
    // A leading "@" asks for an abstract address: its first byte becomes NUL, and the length
    // counts only the name's bytes, so "@abc" binds with offsetof(sun_path) + 4 and no trailing
    // zeros.
    explicit NotifyListener(std::string address) : address_(std::move(address))
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        std::memcpy(local.sun_path, address_.data(), address_.size());
        if (address_.starts_with('@')) {
            local.sun_path[0] = '\0';
        }
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&local), length), 0) << std::strerror(errno);
    }
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;
    ~NotifyListener() { ::close(fd_); }

    [[nodiscard]] const std::string& address() const { return address_; }

    // Returns one datagram of up to 4096 bytes, or nothing on timeout or error.
    std::optional<std::string> receive(std::chrono::milliseconds timeout)
    {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(got)));
    }

private:
    std::string address_;
    int fd_ = -1;
};

bool process_gone(pid_t pid)
{
    // Signal 0 only checks that the pid exists; a zombie still exists, so it counts as gone only
    // once it has been reaped.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Ended but not yet waited for by its parent.
bool is_zombie(pid_t pid)
{
    const auto stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows ") " after the command name, found from the right because the name
    // itself may contain ")".
    const auto name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z';
}

enum class Address { Path, Abstract };

class UnderSystemd : public ::testing::TestWithParam<Address> {
protected:
    std::string notify_address()
    {
        // A fresh abstract name for each call; the process id keeps test processes running at the
        // same time apart.
        static std::atomic<int> counter{0};
        if (GetParam() == Address::Path) {
            return (dir_ / "notify").native();
        }
        return "@halvane-service-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }

    // The service host as systemd starts it, with a child that writes its pid and then runs `rest`.
    std::unique_ptr<RunningProgram> start(const NotifyListener& listener, std::string_view rest)
    {
        // The pid goes to a temporary file and is then renamed, so child_pid never reads a
        // half-written number. With "exec sleep 30" the sleep keeps the shell's pid.
        write_script(dir_ / "tandrel", "echo $$ > \"$RESULTS/pid.tmp\"; mv \"$RESULTS/pid.tmp\" \"$RESULTS/pid\"\n" +
                                           std::string(rest));
        // Log level info makes the host print the spawn, stop and kill lines the tests check.
        return std::make_unique<RunningProgram>(service_host({}, {
            {"NOTIFY_SOCKET", listener.address()},
            {"NUV_TANDREL_EXE", (dir_ / "tandrel").native()},
            {"RESULTS", dir_.path().native()},
            {"HALVANE_LOG", "info"},
        }));
    }

    pid_t child_pid()
    {
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "pid"); }));
        pid_t pid = 0;
        std::ifstream(dir_ / "pid") >> pid;
        return pid;
    }

    TempDir dir_;
};

TEST_P(UnderSystemd, StopSignalKillsTheChildAndNotifiesInOrder)
{
    NotifyListener listener(notify_address());
    auto host = start(listener, "exec sleep 30");
    // The notify messages must arrive in this order before the child's pid is looked up.
    EXPECT_EQ(listener.receive(10s), "EXTEND_TIMEOUT_USEC=10000000");
    EXPECT_EQ(listener.receive(10s), "READY=1");
    const auto pid = child_pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(process_gone(pid));

    // A second stop request has no effect of its own.
    ::kill(host->pid(), SIGTERM);
    ::kill(host->pid(), SIGTERM);
    const auto result = host->finish();

    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(listener.receive(1s), "STOPPING=1");
    // Nothing follows STOPPING=1, so the second SIGTERM sent no message of its own.
    EXPECT_EQ(listener.receive(100ms), std::nullopt);
    EXPECT_TRUE(process_gone(pid));
    EXPECT_THAT(result.err, HasSubstr("] spawned child (pid=" + std::to_string(pid) + ")\n"));
    EXPECT_THAT(result.err, HasSubstr("] received stop signal \u2014 terminating child if running\n"));
    EXPECT_THAT(result.err, HasSubstr("INFO  tessmoor_windows_service] killed child\n"));
    EXPECT_THAT(result.err, Not(HasSubstr("ERROR")));
}

TEST_P(UnderSystemd, ChildThatEndedBeforeTheStop)
{
    NotifyListener listener(notify_address());
    auto host = start(listener, "exit 4");
    EXPECT_EQ(listener.receive(10s), "EXTEND_TIMEOUT_USEC=10000000");
    EXPECT_EQ(listener.receive(10s), "READY=1");
    const auto pid = child_pid();
    // The child has exited with 4 but is not yet reaped, so the stop meets a child that ended
    // before it.
    ASSERT_TRUE(eventually([&] { return is_zombie(pid); }));

    ::kill(host->pid(), SIGTERM);
    const auto result = host->finish();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(listener.receive(1s), "STOPPING=1");
    // Gone now means the host reaped the zombie while stopping.
    EXPECT_TRUE(process_gone(pid));
    EXPECT_THAT(result.err, HasSubstr("] killed child\n"));
}

// Each parameterized test runs once with a path address and once with an abstract one.
INSTANTIATE_TEST_SUITE_P(NotifyAddresses, UnderSystemd, ::testing::Values(Address::Path, Address::Abstract));

TEST(UnderSystemd, UnreachableNotifySocketIsADispatcherError)
{
    TempDir dir;
    // A path in a fresh temp folder does not exist, so sending to it fails with "No such file or
    // directory".
    const auto result = run_program(service_host({}, {{"NOTIFY_SOCKET", (dir / "nobody listens").native()}}));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: Failed to start service dispatcher\n\nCaused by:\n"
                          "    0: IO error in winapi call\n"
                          "    1: No such file or directory (os error 2)\n");
}

}  // namespace
}  // namespace halvane::service_host::testing
