/*
 * Helpers for tests: a self-removing temporary folder and small file writers and readers. The
 * writers use open and write with ASSERT checks, so a failed write fails the calling test.
 */
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace halvane::service_host::testing {

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in place, so after success the pattern holds the created
    // folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "service-host-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::filesystem::path& path, std::string_view content, int mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
}

void write_script(const std::filesystem::path& path, std::string_view body)
{
    // The shebang lets exec start the script directly, and mode 0755 makes it executable.
    write_text(path, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
}

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace halvane::service_host::testing
