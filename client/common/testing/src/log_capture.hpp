#pragma once

#include <logger.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace halvane::testing {

// Installs a logger that writes the records `filter` admits into a pipe for the life of the object,
// then one that admits nothing. The pipe is made large and never blocks, so a test that logs more
// than it reads loses records instead of hanging.
class LogCapture {
public:
    explicit LogCapture(std::string_view filter = "info")
    {
        if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) == 0) {
            ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
            logging::install(logging::parse_filter(filter).filter, false, fds_[1]);
        }
    }
    ~LogCapture()
    {
        logging::install(logging::parse_filter("off").filter, false, STDERR_FILENO);
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far.
    std::string text()
    {
        char buffer[65536];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
            text_.append(buffer, static_cast<std::size_t>(n));
        }
        return text_;
    }

private:
    int fds_[2]{-1, -1};
    std::string text_;
};

}  // namespace halvane::testing
