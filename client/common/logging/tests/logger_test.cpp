/*
 * Installs loggers that write into a non-blocking pipe, then reads back what reached it. Each test
 * installs a new logger, which replaces the one before while the older ones stay alive.
 */
#include "logger.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace halvane::logging {
namespace {

// Captures what the logger writes through a pipe.
class Captured {
public:
    // The pipe is non-blocking so that drain stops once it is empty instead of waiting for more.
    Captured()
    {
        EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    }
    ~Captured()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // The write end, handed to install as the logger's fd.
    int fd() const { return fds_[1]; }
    std::string drain()
    {
        std::string out;
        char buffer[65536];
        // Reads until read returns 0 or -1, which here means the pipe is empty.
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int fds_[2]{-1, -1};
};

TEST(Logger, WritesAdmittedRecordsOnly)
{
    Captured out;
    install(parse_filter("tandrel=debug").filter, false, out.fd());
    info("tandrel", "Connect request: gateway={} user={}", "Some(\"g\")", "None");
    debug("tandrel", "detail");
    // No directive's name begins this target, so this Info record is dropped.
    info("nuv_core_engine::engine", "not admitted");
    const auto text = out.drain();
    EXPECT_NE(text.find(" INFO  tandrel] Connect request: gateway=Some(\"g\") user=None\n"), std::string::npos);
    EXPECT_NE(text.find(" DEBUG tandrel] detail\n"), std::string::npos);
    EXPECT_EQ(text.find("not admitted"), std::string::npos);
}

TEST(Logger, RecordsAboveTheUpperLevelAreNeverFormatted)
{
    Captured out;
    install(parse_filter("warn").filter, false, out.fd());
    // enabled rejects Info by the upper level, which is Warn here.
    EXPECT_FALSE(enabled(Level::Info, "tandrel"));
    EXPECT_TRUE(enabled(Level::Warn, "tandrel"));
}

TEST(Logger, RecordsOfManyThreadsNeverMixWithinALine)
{
    Captured out;
    install(parse_filter("info").filter, false, out.fd());
    std::vector<std::thread> threads;
    // Four threads write 50 records each, 200 in all, and each thread uses its own letter.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                info("t", "{}", std::string(200, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto text = out.drain();
    std::size_t lines = 0;
    // The message after "] " on each line must be 200 copies of a single letter; a mixed line
    // would contain two letters.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto message = text.substr(text.find("] ", start) + 2, end - text.find("] ", start) - 2);
        ASSERT_EQ(message, std::string(200, message[0]));
        ++lines;
    }
    EXPECT_EQ(lines, 200u);
}

}  // namespace
}  // namespace halvane::logging
