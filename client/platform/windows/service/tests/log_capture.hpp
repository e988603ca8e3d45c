#pragma once

#include "test_files.hpp"

#include <logger.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace halvane::service_host::testing {

// Sends every record of level info and more severe to a file for the test to read.
class LogCapture {
public:
    LogCapture() : fd_(::open((dir_ / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644))
    {
        logging::install(logging::parse_filter("info").filter, false, fd_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture()
    {
        logging::install(logging::parse_filter("off").filter, false, STDERR_FILENO);
        ::close(fd_);
    }

    [[nodiscard]] std::string text() const { return read_text(dir_ / "log"); }

private:
    TempDir dir_;
    int fd_;
};

}  // namespace halvane::service_host::testing
