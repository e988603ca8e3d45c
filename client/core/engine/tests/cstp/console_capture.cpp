/*
 * Sends file descriptors 1 and 2 into fresh temporary files for one stretch, then puts them back
 * and adds what was written to the collected text. begin must come before end; each stretch opens
 * and closes its own files, so text from several stretches accumulates.
 */
#include "console_capture.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace halvane::engine::test {

namespace {

int temporary_file()
{
    char name[] = "/tmp/halvane-console-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    // Once unlinked, the file has no name and goes away when its descriptor is closed.
    unlink(name);
    return fd;
}

std::string read_all(int fd)
{
    std::string text;
    // Writing left the offset at the end, so rewind before reading to end of file.
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

void ConsoleCapture::begin()
{
    // Flush first, so buffered text written before the capture still reaches the real console.
    std::fflush(stdout);
    std::fflush(stderr);
    out_file_ = temporary_file();
    err_file_ = temporary_file();
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    dup2(out_file_, STDOUT_FILENO);
    dup2(err_file_, STDERR_FILENO);
}

void ConsoleCapture::end()
{
    // Push stdio's buffered text into the files before the descriptors are put back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    out_ += read_all(out_file_);
    err_ += read_all(err_file_);
    close(out_file_);
    close(err_file_);
}

}  // namespace halvane::engine::test
