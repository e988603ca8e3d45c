/*
 * Starts a program with posix_spawn for the tests, with its standard output and error each
 * collected through a pipe, closed, or given a pipe whose read end is already closed. The child's
 * environment is the test's own, minus the variables that steer the service host, plus safe
 * install defaults and the test's additions. RunningProgram owns the child pid and the read ends:
 * finish() drains both pipes under a 30-second deadline, reaps the child and turns its status into
 * an exit code. The destructor kills and reaps a child that was never finished. run_program chains
 * the two, and service_host builds options for the default program.
 */
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <tuple>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace halvane::service_host::testing {

namespace {

constexpr const char* kSteeringVariables[] = {
    "HALVANE_LOG", "HALVANE_LOG_STYLE", "NOTIFY_SOCKET", "NUV_TANDREL_EXE", "HALVANE_UNIT_DIR", "HALVANE_SYSTEMCTL",
};

std::vector<std::string> environment_for(const ProgramOptions& options)
{
    // Installation defaults: a unit folder that does not exist and a systemctl that always fails,
    // so a run that sets neither cannot reach the real system. The map keeps one entry per name,
    // sorted.
    std::map<std::string, std::string> variables{
        {"HALVANE_UNIT_DIR", "/nonexistent/units"},
        {"HALVANE_SYSTEMCTL", "/bin/false"},
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        const auto name = text.substr(0, equals);
        const bool steering = std::ranges::find(kSteeringVariables, name) != std::end(kSteeringVariables);
        // An entry without "=" is skipped; the steering names were already dropped, so the
        // defaults above are never replaced by inherited values.
        if (equals != std::string::npos && !steering) {
            variables.emplace(name, text.substr(equals + 1));
        }
    }
    for (const auto& [name, value] : options.environment) {
        // Assignment, not emplace, so the test's values replace defaults and inherited ones.
        variables[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : variables) {
        out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers point into texts, which must outlive them and not be resized. The trailing null
// ends argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (auto& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

RunningProgram::RunningProgram(const ProgramOptions& options)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the pipe ends out of the child after exec, except the copies dup2 places on
    // 1 and 2, which do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Each pipe array decays to a pointer in the tuple, so writing pipe[0] below changes out or
    // err itself.
    for (auto [pipe, stream, fd] : {std::tuple{out, options.out, STDOUT_FILENO}, {err, options.err, STDERR_FILENO}}) {
        if (stream == Stream::closed) {
            ::posix_spawn_file_actions_addclose(&actions, fd);
        } else {
            ::posix_spawn_file_actions_adddup2(&actions, pipe[1], fd);
        }
        // For closed and reader_gone the parent gives up the read end at once; with reader_gone
        // the child's writes then find no reader.
        if (stream != Stream::collected) {
            ::close(pipe[0]);
            pipe[0] = -1;
        }
    }
    if (options.working_directory) {
        ::posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
    }
    auto argv_texts = options.argv;
    auto environment_texts = environment_for(options);
    auto argv = pointers(argv_texts);
    auto environment = pointers(environment_texts);
    // posix_spawn returns its error number instead of setting errno.
    const int error = ::posix_spawn(&pid_, options.program.c_str(), &actions, nullptr, argv.data(), environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // A stream that is not collected leaves -1 here, which finish() treats as already at its end.
    out_ = out[0];
    err_ = err[0];
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << options.program << ": " << std::strerror(error);
        // With no child, finish() returns the default result and the destructor kills nothing.
        pid_ = -1;
    }
}

RunningProgram::~RunningProgram()
{
    // Kill first, so the wait cannot block on a child that is still running.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
}

ProgramResult RunningProgram::finish()
{
    ProgramResult result;
    if (pid_ <= 0) {
        return result;
    }
    // One deadline for the whole loop, so repeated polls share the 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd streams[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* texts[] = {&result.out, &result.err};
    // poll ignores a negative descriptor, so a stream at its end drops out while the other is
    // still read.
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "program did not finish in time";
            ::kill(pid_, SIGKILL);
            break;
        }
        // A failed poll, such as one interrupted by a signal, is retried; the deadline check
        // bounds the retries.
        if (::poll(streams, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // A hung-up pipe also sets revents; its read returns 0 and ends that stream.
            if (streams[i].fd >= 0 && streams[i].revents != 0) {
                char buffer[4096];
                const auto got = ::read(streams[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    streams[i].fd = -1;
                }
            }
        }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed at the deadline ends by a signal and so gets -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult run_program(const ProgramOptions& options)
{
    // The temporary is destroyed after finish() has reaped the child, so its destructor only
    // closes the pipes.
    return RunningProgram(options).finish();
}

ProgramOptions service_host(std::vector<std::string> arguments, std::map<std::string, std::string> environment)
{
    ProgramOptions options;
    // argv[0] is the program path, by default SERVICE_HOST_EXE.
    options.argv.push_back(options.program);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = std::move(environment);
    return options;
}

}  // namespace halvane::service_host::testing
