/*
 * Runs the fake gateway script as a child process for the session tests. The constructor makes a
 * temporary directory and has a helper script issue a CA and a gateway certificate into it. It
 * then points the test process's TLS trust at that CA and forks the gateway with pipes on its
 * stdin and stdout. The child's first stdout line, "READY <port>", gives the port; after that,
 * each command written to stdin is answered by one line read back through the same buffered
 * reader. record() asks for a flush and parses the JSON file the gateway keeps in the directory,
 * and the destructor stops and reaps the child and then deletes the directory.
 */
#include "fake_gateway_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace halvane::engine::test {

namespace {

// Runs a shell command and returns all it printed. A failure to start it, or a nonzero status from
// pclose, throws, so a failing certificate script stops the constructor.
std::string run_and_read(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return out;
}

}  // namespace

FakeGatewayProcess::FakeGatewayProcess(const std::vector<std::string>& options)
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array,
    // not a literal.
    char pattern[] = "/tmp/halvane-gateway-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    const std::string peers = HALVANE_PEERS_DIR;
    run_and_read("python3 " + peers + "/test_ca.py " + dir_.string() + " --name gateway --ip 127.0.0.1");
    // The client side of every test trusts this CA only.
    ::setenv("SSL_CERT_FILE", (dir_ / "ca.pem").c_str(), 1);
    ::unsetenv("SSL_CERT_DIR");

    std::vector<std::string> argv{"python3",  peers + "/fake_gateway.py", "--cert", (dir_ / "gateway.pem").string(),
                                  "--key",    (dir_ / "gateway.key").string(), "--listen", "127.0.0.1",
                                  "--record", (dir_ / "record.json").string()};
    // Caller options go last, after the fixed certificate, listen and record arguments.
    argv.insert(argv.end(), options.begin(), options.end());

    int in[2];
    int out[2];
    // O_CLOEXEC keeps the raw pipe ends out of the exec'd gateway. The descriptors that dup2
    // installs as stdin and stdout do not carry the flag, so only those survive exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const auto error_log = (dir_ / "gateway.err").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open(error_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        // execvp needs a null-terminated array of mutable char pointers; they point into argv's
        // strings, which stay alive until exec replaces the process.
        std::vector<char*> args;
        for (auto& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        ::execvp("python3", args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed above, the parent holds the only copies it needs. When the
    // gateway exits, reads from its stdout then see end of stream instead of blocking.
    to_gateway_ = in[1];
    from_gateway_ = out[0];
    const auto ready = read_line();
    if (!ready.starts_with("READY ")) {
        throw std::runtime_error("gateway did not start: " + ready);
    }
    // substr(6) skips "READY ", so "READY 4433" gives port 4433; stoi throws if no digits follow.
    port_ = std::stoi(ready.substr(6));
}

FakeGatewayProcess::~FakeGatewayProcess()
{
    // The child is sent SIGTERM and reaped before its directory, with the record and error log, is
    // removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(to_gateway_);
    ::close(from_gateway_);
    // The error_code overload reports instead of throwing, so cleanup cannot throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string FakeGatewayProcess::gateway_text() const { return "127.0.0.1:" + std::to_string(port_); }

// Returns the next line without its newline and keeps any bytes after it in pending_ for the next
// call. On end of stream or a read error it returns the pending text as it is, possibly empty,
// which the constructor then reports as a failed start.
std::string FakeGatewayProcess::read_line()
{
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            auto line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[256];
        const auto n = ::read(from_gateway_, buffer, sizeof buffer);
        if (n <= 0) {
            return pending_;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string FakeGatewayProcess::command(const std::string& line)
{
    const auto text = line + "\n";
    // A short write is treated the same as a closed stdin.
    if (::write(to_gateway_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("gateway stdin closed");
    }
    return read_line();
}

nlohmann::json FakeGatewayProcess::record()
{
    // The answer to flush is read before the file is opened, so the file is parsed only after the
    // gateway has answered.
    command("flush");
    std::ifstream file(dir_ / "record.json");
    return nlohmann::json::parse(file);
}

}  // namespace halvane::engine::test
