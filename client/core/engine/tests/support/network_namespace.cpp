/*
 * Creates a uniquely named network namespace with the ip command, deletes it when its owner goes,
 * and runs test bodies inside it in a forked child. The parent flushes stdio, forks and waits for
 * the child, retrying waitpid when it is interrupted. The child arms an alarm, enters the
 * namespace by setns on its /run/netns file, runs the body and exits with 1 only when the body
 * added test failures. NamespaceTest creates the namespace in SetUp, so inside() must run after
 * SetUp.
 */
#include "network_namespace.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace halvane::engine::test {

namespace {

// Turns a waitpid status into text: "exit code 3" for a normal exit, "signal " and strsignal's
// text when a signal ended the process, otherwise the raw number.
std::string describe(int status)
{
    if (WIFEXITED(status)) {
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + ::strsignal(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

// Failures the running test has recorded so far. A forked child inherits the parent's, so it
// reports only those its body adds: one failing row of a table must not fail every later row.
int recorded_failures()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // With no running test there is no per-part result to count, so any failure the framework
    // reports counts as one.
    if (test == nullptr) {
        return testing::Test::HasFailure() ? 1 : 0;
    }
    const testing::TestResult* result = test->result();
    int failures = 0;
    // Counts failed parts, fatal and nonfatal alike: a result with 2 failed parts out of 5 gives
    // 2.
    for (int part = 0; part < result->total_part_count(); ++part) {
        failures += result->GetTestPartResult(part).failed() ? 1 : 0;
    }
    return failures;
}

// A limit of zero seconds sets no alarm, so such a body runs without a time limit.
[[noreturn]] void run_child(const std::string& name, const std::function<void()>& body, std::chrono::seconds limit)
{
    // The default action of SIGALRM ends the child, so a hung body cannot outlive its limit.
    ::alarm(static_cast<unsigned>(limit.count()));
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    // Exit code 3 marks a child that never reached the body; the parent reports it as "exit code
    // 3".
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "cannot enter network namespace %s: %s\n", name.c_str(), std::strerror(errno));
        ::_exit(3);
    }
    ::close(fd);
    // The baseline is taken after entering the namespace, so only failures of the body itself are
    // counted.
    const int inherited_failures = recorded_failures();
    try {
        body();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "exception: " << error.what();
    }
    // _exit skips stdio flushing, so without this buffered failure output of the child would be
    // lost.
    std::fflush(nullptr);
    ::_exit(recorded_failures() > inherited_failures ? 1 : 0);
}

}  // namespace

std::expected<NetworkNamespace, std::string> NetworkNamespace::create(std::string_view purpose)
{
    // The counter is shared by every call in this process and atomic for concurrent callers; the
    // process id separates concurrent test processes. The second call with purpose "routes" in
    // process 4120 gives "halvane-routes-4120-1".
    static std::atomic<unsigned> counter = 0;
    auto name = "halvane-" + std::string(purpose) + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++);
    const auto added = run_command("ip netns add " + name);
    if (added.exit_code != 0) {
        return std::unexpected("ip netns add " + name + ": " + added.output);
    }
    return NetworkNamespace(std::move(name));
}

// The moved-from object keeps an empty name, so its destructor runs no delete command.
NetworkNamespace::NetworkNamespace(NetworkNamespace&& other) noexcept : name_(std::exchange(other.name_, {})) {}

NetworkNamespace::~NetworkNamespace()
{
    if (!name_.empty()) {
        // The outcome of the delete command is not inspected.
        run_command("ip netns delete " + name_);
    }
}

testing::AssertionResult NetworkNamespace::run_inside(const std::function<void()>& body,
                                                      std::chrono::seconds time_limit) const
{
    std::fflush(nullptr);  // nothing buffered before the fork may be printed twice
    // The child never returns from run_child, so everything below runs only in the parent.
    const pid_t child = ::fork();
    if (child < 0) {
        return testing::AssertionFailure() << "fork: " << std::strerror(errno);
    }
    if (child == 0) {
        run_child(name_, body, time_limit);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
        }
    }
    // Only a normal exit with code 0 passes; exit 1 from failures, 3 from setns and death by
    // SIGALRM after the limit all fail.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "test body in namespace " << name_ << " failed: " << describe(status);
}

void NamespaceTest::SetUp()
{
    auto created = NetworkNamespace::create(purpose_);
    // On failure ASSERT_TRUE returns from SetUp with namespace_ empty, and inside() then fails its
    // own assertion.
    ASSERT_TRUE(created) << created.error();
    namespace_.emplace(std::move(*created));
}

void NamespaceTest::inside(const std::function<void()>& body, std::chrono::seconds time_limit)
{
    ASSERT_TRUE(namespace_);
    // EXPECT rather than ASSERT, so the test goes on after a failed body.
    EXPECT_TRUE(namespace_->run_inside(body, time_limit));
}

CommandResult run_command(const std::string& command)
{
    CommandResult result;
    // The command goes through the shell, with standard error merged into the captured output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        result.output = std::strerror(errno);
        return result;
    }
    std::array<char, 4096> chunk;
    // Reads until fread returns 0, at end of output or on a read error.
    while (const auto n = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
        result.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    // -1 when the shell did not exit normally; a failed popen also leaves the default -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace halvane::engine::test
