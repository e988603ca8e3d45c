/*
 * Starts child processes with posix_spawn or posix_spawnp and waits for them through waitpid.
 * ExitStatus decodes a raw wait status into text. ChildProcess keeps the status once reaped; kill
 * and wait_with check it first, so a reaped process id is never signalled or waited on again.
 * wait_with is the only caller of waitpid, blocking for wait() and polling with WNOHANG for
 * try_wait().
 */
#include "child_process.hpp"

#include <fmt/format.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>
#include <vector>

// Passed to the spawn call, so the child gets this process's environment.
extern char** environ;

namespace halvane::service_host {

namespace {

// posix_spawn attributes that give the child an empty signal mask and SIGPIPE's default action:
// the service dispatcher blocks SIGTERM in every thread and the program ignores SIGPIPE, and a
// child must start with neither.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

bool ExitStatus::success() const
{
    // A child ended by a signal is never a success, whatever its code.
    return WIFEXITED(wait_status_) && WEXITSTATUS(wait_status_) == 0;
}

std::string ExitStatus::describe() const
{
    if (WIFSIGNALED(wait_status_)) {
        return fmt::format("signal {}", WTERMSIG(wait_status_));
    }
    return fmt::format("exit status {}", WEXITSTATUS(wait_status_));
}

std::string ExitStatus::debug_form() const
{
    if (WIFSIGNALED(wait_status_)) {
        // Exit code 3 gives "ExitStatus(ExitStatus(3))"; signal 9 gives
        // "ExitStatus(ExitStatus(signal: 9))".
        return fmt::format("ExitStatus(ExitStatus(signal: {}))", WTERMSIG(wait_status_));
    }
    return fmt::format("ExitStatus(ExitStatus({}))", static_cast<std::uint32_t>(WEXITSTATUS(wait_status_)));
}

// The moved-from object gets pid -1, which its destructor skips.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), ended_(other.ended_)
{
}

ChildProcess::~ChildProcess()
{
    // Only polls: a running child is left running, one that has ended is reaped.
    if (pid_ > 0 && !ended_) {
        (void)try_wait();
    }
}

std::expected<void, int> ChildProcess::kill()
{
    if (ended_) {
        // ESRCH for a reaped child, whose process id may now belong to another process.
        return std::unexpected(ESRCH);
    }
    if (::kill(pid_, SIGKILL) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

std::expected<std::optional<ExitStatus>, int> ChildProcess::try_wait()
{
    return wait_with(WNOHANG);
}

std::expected<ExitStatus, int> ChildProcess::wait()
{
    auto status = wait_with(0);
    if (!status) {
        return std::unexpected(status.error());
    }
    // Without WNOHANG waitpid returns only once the child has ended, so the optional holds a
    // status.
    return **status;
}

std::expected<std::optional<ExitStatus>, int> ChildProcess::wait_with(int options)
{
    if (ended_) {
        // An already reaped child returns its stored status again without calling waitpid.
        return ended_;
    }
    int wait_status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &wait_status, options);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return std::unexpected(errno);
    }
    // Zero only under WNOHANG, while the child still runs.
    if (result == 0) {
        return std::nullopt;
    }
    ended_ = ExitStatus(wait_status);
    return ended_;
}

std::expected<ChildProcess, int> start_process(const std::string& program, std::span<const std::string> arguments,
                                               bool search_path)
{
    std::vector<char*> argv;
    // argv starts with the program as given and ends with the null pointer the spawn calls
    // require.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawnp searches PATH for a name without a slash; posix_spawn takes it as a path.
    const auto spawn = search_path ? ::posix_spawnp : ::posix_spawn;
    // The spawn calls return the error number instead of setting errno.
    if (const int error = spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ); error != 0) {
        return std::unexpected(error);
    }
    return ChildProcess(pid);
}

}  // namespace halvane::service_host
