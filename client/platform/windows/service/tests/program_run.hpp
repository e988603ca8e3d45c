#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvane::service_host::testing {

// What a standard stream of the program is: a pipe the test reads, closed before the start, or a
// pipe whose reader has gone.
enum class Stream { collected, closed, reader_gone };

// How to start the service host (or a copy of it) for one test.
struct ProgramOptions {
    std::string program = SERVICE_HOST_EXE;
    // The whole argument vector; its first entry is what the program sees as its own path.
    std::vector<std::string> argv;
    // Added to the environment. Variables that steer the program are removed from what the test
    // inherits first, and installation points at a folder and a systemctl that do nothing.
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> working_directory;
    Stream out = Stream::collected;
    Stream err = Stream::collected;
};

struct ProgramResult {
    // The exit code, or -1 when a signal ended the program.
    int exit_code = -1;
    // Empty for a stream that is not collected.
    std::string out;
    std::string err;
};

// A started program whose standard output and error are collected.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramOptions& options);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    [[nodiscard]] pid_t pid() const { return pid_; }
    // Reads both streams to their end and waits for the exit; kills a program that takes longer
    // than half a minute.
    ProgramResult finish();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

ProgramResult run_program(const ProgramOptions& options);

// Options for the service host with these arguments after its path.
ProgramOptions service_host(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {});

}  // namespace halvane::service_host::testing
