// The real tandrel program on its fixed address 127.0.0.1:18999. The whole test process moves into
// a network namespace of its own first, so the port never meets another test's server.
#include "support/loopback_client.hpp"
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <regex>
#include <thread>
#include <vector>

// The process's own environment, copied into each child so that it runs with this test's variables
// except for the log ones.
extern char** environ;

namespace halvane::testing {
namespace {

// The address tandrel is expected to listen on, as its start record below also shows.
const boost::asio::ip::tcp::endpoint kServiceAddress{boost::asio::ip::make_address_v4("127.0.0.1"), 18999};

// Moves the test process into a fresh network namespace before any test runs; every child spawned
// afterwards inherits it.
class PrivateNetwork : public ::testing::Environment {
public:
    void SetUp() override
    {
        // unshare(CLONE_NEWNET) needs CAP_SYS_ADMIN, so without root the suite stops here.
        ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << std::strerror(errno) << " (needs root)";
        // A new namespace has its loopback interface down; the datagram socket is only a handle
        // for the interface ioctls, which read the flags, add IFF_UP and write them back.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &request), 0);
        request.ifr_flags |= IFF_UP;
        ASSERT_EQ(::ioctl(fd, SIOCSIFFLAGS, &request), 0);
        ::close(fd);
    }
};

// Registering during static initialisation makes gtest run SetUp before the first test; gtest owns
// the object from then on.
[[maybe_unused]] ::testing::Environment* const private_network =
    ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

using Environment = std::map<std::string, std::string>;

// tandrel started as a child with its standard error in a pipe.
class Tandrel {
public:
    // Settings override the inherited environment, and arguments follow the program path in argv.
    explicit Tandrel(const Environment& settings, const std::vector<std::string>& arguments = {})
    {
        // O_CLOEXEC keeps both ends out of the child except the write end that is dup2'd onto its
        // standard error, since dup2 clears the flag on the new descriptor.
        int pipe_fds[2];
        EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        ::fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);
        // The pipe was grown to 1 MiB because error_output reads only after the child ends, and a
        // full pipe would block the child's writes.
        stderr_ = pipe_fds[0];

        Environment environment;
        // Each entry is split at its first '='; a name seen twice keeps its last value.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // Dropped so that each test gets the default log filter and style unless its settings name
        // them.
        for (const auto* name : {"HALVANE_LOG", "HALVANE_LOG_STYLE", "NO_COLOR"}) {
            environment.erase(name);
        }
        for (const auto& [name, value] : settings) {
            environment[name] = value;
        }
        std::vector<std::string> environment_texts;
        for (const auto& [name, value] : environment) {
            environment_texts.push_back(name + "=" + value);
        }
        // envp and argv point into environment_texts and argument_texts, which must stay alive
        // through posix_spawn.
        std::vector<char*> envp;
        for (auto& text : environment_texts) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        // TANDREL_PROGRAM is both the path spawned and argv[0].
        std::vector<std::string> argument_texts = {TANDREL_PROGRAM};
        argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& text : argument_texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard error is redirected; standard input and output are inherited.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
        EXPECT_EQ(::posix_spawn(&pid_, TANDREL_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
    }

    // Kills and reaps a child still running when the object goes out of scope, for example after a
    // failed assertion; pid_ is -1 once its exit was already collected.
    ~Tandrel()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stderr_);
    }

    // True once the service answers; false when it ended first.
    bool wait_until_serving()
    {
        // Polls for up to 20 seconds; a refused connection makes request_once throw, which the
        // catch treats as not listening yet.
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
            try {
                // An answer means the workers run, and Ctrl-C is handled.
                if (request_once(kServiceAddress, "GET /metrics HTTP/1.1\r\n\r\n")) {
                    return true;
                }
            } catch (const std::exception&) {
                // A child that has already exited is reaped here and pid_ cleared, so the
                // destructor never signals a reused pid.
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    return false;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
        // The deadline passed without an answer; the still running child is left for the
        // destructor to kill.
        return false;
    }

    // SIGINT stands in for Ctrl-C.
    void interrupt() { ::kill(pid_, SIGINT); }

    // The exit code, or -1 when the process did not end within the time or ended by a signal.
    int wait_for_exit(std::chrono::milliseconds timeout = 20s)
    {
        // Polls with WNOHANG every 2 ms so a hung child cannot hold the test past the timeout.
        for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(2ms);
        }
        return -1;
    }

    // Everything written on standard error; call after the process has ended.
    std::string error_output()
    {
        std::string text;
        char buffer[65536];
        // Reads until end of file, which comes only when every write end is closed: the parent's
        // was closed after spawning, and the child's closes with its exit, so an earlier call
        // blocks.
        for (ssize_t n; (n = ::read(stderr_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    // -1 means there is no child to signal or reap.
    pid_t pid_ = -1;
    int stderr_ = -1;
};

// Built once for all tests; request_with_body adds the Content-Length of the JSON body.
const std::string kConnect = request_with_body("POST", "/connect", "Content-Type: application/json\r\n",
                                               R"({"gateway":"vpn.example:443","username":"u","password":"p"})");

// Without the multiline flag, ^ anchors at the start of the whole log, so the start record must be
// the first thing written.
const std::regex kStartRecord(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ INFO  tandrel\] Starting tandrel on http://127\.0\.0\.1:18999\n)");

// Also restarts at once after a stop that closed connections itself.
TEST(Program, ServesAndStopsOnCtrlCWhateverItsArguments)
{
    // Three argument lists, unknown options included, all expected to give the same service on the
    // fixed port.
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--no-daemon"},
                                  std::vector<std::string>{"--port", "1", "-x"}}) {
        Tandrel tandrel({}, arguments);
        ASSERT_TRUE(tandrel.wait_until_serving()) << tandrel.error_output();
        EXPECT_EQ(request_once(kServiceAddress, "GET /status HTTP/1.1\r\n\r\n").value_or(HttpAnswer{}).body,
                  R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"NotRunning","ok":true,"state":"disconnected","uptime_secs":null},"error":null})");
        // Until the connection run exists, a run fails at once as a connection that could not be made.
        EXPECT_EQ(request_once(kServiceAddress, kConnect).value_or(HttpAnswer{}).body,
                  R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})");
        // The state changes after the connect answer, so the check polls until the status shows
        // ConnectingTLSFailed.
        EXPECT_TRUE(eventually([] {
            return request_once(kServiceAddress, "GET /status HTTP/1.1\r\n\r\n").value_or(HttpAnswer{}).body ==
                   R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"ConnectingTLSFailed","ok":true,"state":"disconnected","uptime_secs":null},"error":null})";
        }));

        // A request head without its closing blank line leaves a connection open and unanswered
        // when the interrupt arrives.
        LoopbackClient open_connection(kServiceAddress);
        open_connection.send("GET /status HTTP/1.1\r\n");
        const auto interrupted = std::chrono::steady_clock::now();
        tandrel.interrupt();
        // The server must drop that connection rather than answer it.
        EXPECT_TRUE(open_connection.closed_without_answer(5s));
        EXPECT_EQ(tandrel.wait_for_exit(), 0);
        const auto took = std::chrono::steady_clock::now() - interrupted;
        // The stop must take at least 280 ms and well under the 20 s exit wait.
        EXPECT_GE(took, 280ms);
        EXPECT_LT(took, 3s);

        const auto log = tandrel.error_output();
        EXPECT_TRUE(std::regex_search(log, kStartRecord)) << log;
        EXPECT_NE(log.find("INFO  tandrel] Connect request: gateway=Some(\"vpn.example:443\") user=Some(\"u\")\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("INFO  halvane_http] interrupt received, stopping at once\n"), std::string::npos) << log;
    }
}

// The test holds the port itself, so the child's bind fails.
TEST(Program, APortInUseEndsTheStartWithTheErrorAndExitCode1)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;  // the earlier tests' connections may linger in TIME_WAIT
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(18999);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    // Listening keeps the port busy for the child; the holder is closed only after the log is
    // checked.
    ASSERT_EQ(::listen(holder, 1), 0);

    Tandrel tandrel({});
    // regex_match needs the whole log to be exactly these two lines: nothing else is written
    // between the start record and the error.
    EXPECT_EQ(tandrel.wait_for_exit(), 1);
    const auto log = tandrel.error_output();
    EXPECT_TRUE(std::regex_match(
        log, std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ INFO  tandrel\] Starting tandrel on http://127\.0\.0\.1:18999)"
                        "\n"
                        R"(Error: Os \{ code: 98, kind: AddrInUse, message: "Address already in use" \})"
                        "\n")))
        << log;
    ::close(holder);
}

// One HALVANE_LOG value (unset when nullopt), with the texts that must and must not appear in the
// log.
struct FilterCase {
    std::optional<std::string> filter;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST(Program, LogFilterVariable)
{
    // Unset shows INFO records from both targets; "warn" and the empty value hide INFO; malformed
    // specs produce a warning line and fall back to no INFO output.
    const FilterCase cases[] = {
        {std::nullopt, {"INFO  tandrel] Starting tandrel", "INFO  halvane_http] starting ", "] Connect request: "}, {}},
        {"warn", {}, {"INFO"}},
        {"", {}, {"INFO", "warning"}},
        {"tandrel=debug", {"INFO  tandrel] Starting tandrel", "INFO  tandrel] Connect request: "}, {"halvane_http"}},
        {"info/Starting", {"INFO  tandrel] Starting tandrel"}, {"Connect request", "halvane_http"}},
        {"a/b/c", {"warning: invalid logging spec 'a/b/c', ignoring it (too many '/'s)\n"}, {"INFO"}},
        {"tandrel=loud,warn", {"warning: invalid logging spec 'loud', ignoring it\n"}, {"INFO"}},
    };
    for (const auto& [filter, present, absent] : cases) {
        Environment settings;
        if (filter) {
            settings["HALVANE_LOG"] = *filter;
        }
        Tandrel tandrel(settings);
        ASSERT_TRUE(tandrel.wait_until_serving());
        // The connect supplies the "Connect request" record some cases look for; its answer is not
        // checked.
        request_once(kServiceAddress, kConnect);
        tandrel.interrupt();
        ASSERT_EQ(tandrel.wait_for_exit(), 0);
        const auto log = tandrel.error_output();
        for (const auto& text : present) {
            EXPECT_NE(log.find(text), std::string::npos) << filter.value_or("(absent)") << ": " << text << "\n" << log;
        }
        for (const auto& text : absent) {
            EXPECT_EQ(log.find(text), std::string::npos) << filter.value_or("(absent)") << ": " << text << "\n" << log;
        }
    }
}

TEST(Program, LogStyleVariable)
{
    // Only the exact lowercase "always" is expected to turn colour on; "Always", "never" and the
    // empty value leave it off.
    const std::pair<std::string, bool> cases[] = {{"always", true}, {"Always", false}, {"never", false}, {"", false}};
    for (const auto& [style, coloured] : cases) {
        Tandrel tandrel({{"HALVANE_LOG_STYLE", style}});
        ASSERT_TRUE(tandrel.wait_until_serving());
        tandrel.interrupt();
        ASSERT_EQ(tandrel.wait_for_exit(), 0);
        const auto log = tandrel.error_output();
        // ANSI grey around the opening bracket and green around the padded level mark a coloured
        // record.
        EXPECT_EQ(log.find("\x1b[90m[\x1b[0m") != std::string::npos, coloured) << style << "\n" << log;
        EXPECT_EQ(log.find("\x1b[32mINFO \x1b[0m tandrel") != std::string::npos, coloured) << style << "\n" << log;
    }
}

}  // namespace
}  // namespace halvane::testing
