#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <span>
#include <string>

namespace halvane::service_host {

// How a child ended, as waitpid reports it.
class ExitStatus {
public:
    explicit ExitStatus(int wait_status) : wait_status_(wait_status) {}

    [[nodiscard]] bool success() const;
    // "exit status 3", or "signal 9" for a child that a signal ended.
    [[nodiscard]] std::string describe() const;
    // "ExitStatus(ExitStatus(3))", or "ExitStatus(ExitStatus(signal: 9))".
    [[nodiscard]] std::string debug_form() const;

private:
    int wait_status_;
};

// A started child process until it has been waited for. Dropping one that has not ended leaves
// it running, as closing a process handle does; one that has ended is reaped then.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Ends the child at once (SIGKILL). A child that has ended but was not yet waited for still
    // accepts the signal, so this succeeds for it too.
    std::expected<void, int> kill();
    // The exit status when the child has ended, nothing while it runs; errno on failure.
    std::expected<std::optional<ExitStatus>, int> try_wait();
    // Blocks until the child has ended.
    std::expected<ExitStatus, int> wait();

private:
    std::expected<std::optional<ExitStatus>, int> wait_with(int options);

    pid_t pid_;
    // Once reaped, the process id may belong to another process: never signal or wait on it again.
    std::optional<ExitStatus> ended_;
};

// Starts `program` with `arguments` after the program name, inheriting the environment, working
// directory and standard streams, with no signal blocked. A name without a slash is looked up in
// PATH when `search_path` is set and taken relative to the working directory otherwise. Returns
// errno on failure, also when the program cannot be executed.
std::expected<ChildProcess, int> start_process(const std::string& program, std::span<const std::string> arguments,
                                               bool search_path);

}  // namespace halvane::service_host
