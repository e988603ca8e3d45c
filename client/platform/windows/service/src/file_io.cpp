#include "file_io.hpp"

#include <unique_fd.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace halvane::service_host {

std::expected<void, int> write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        const auto written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return std::unexpected(errno);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

namespace {

// Drops the temporary name; once placed, the file lives on under its final name.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { ::unlink(name_.c_str()); }
    const char* name() const { return name_.c_str(); }

private:
    std::string name_;
};

// A new or renamed entry of a folder survives a power loss only once the folder itself is synced.
std::expected<void, int> sync_folder(const std::filesystem::path& folder)
{
    system::UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || ::fsync(fd.get()) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace

std::expected<PlacedFile, int> write_file(const std::filesystem::path& path, std::string_view content,
                                          Existing existing)
{
    std::string name = path.native() + ".XXXXXX";
    system::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return std::unexpected(errno);
    }
    const TemporaryFile temporary(std::move(name));
    if (::fchmod(fd.get(), 0644) != 0) {
        return std::unexpected(errno);
    }
    if (auto written = write_all(fd.get(), content); !written) {
        return std::unexpected(written.error());
    }
    // The content goes to disk before the name does: a name that survived a power loss without
    // its content would leave an empty file that systemd refuses and a second install cannot
    // replace.
    if (::fsync(fd.get()) != 0) {
        return std::unexpected(errno);
    }
    // link() refuses an existing name in one step, so two installs cannot both succeed.
    const int placed = existing == Existing::Replace ? ::rename(temporary.name(), path.c_str())
                                                     : ::link(temporary.name(), path.c_str());
    if (placed != 0) {
        return std::unexpected(errno);
    }
    PlacedFile result;
    if (auto synced = sync_folder(path.parent_path()); !synced) {
        result.folder_sync_error = synced.error();
    }
    return result;
}

std::expected<std::string, int> read_file(const std::filesystem::path& path, std::size_t limit)
{
    system::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::unexpected(errno);
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(errno);
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > limit) {
            return std::unexpected(EFBIG);
        }
    }
}

}  // namespace halvane::service_host
