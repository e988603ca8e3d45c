#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::service_host {

// Writes all of `content` to the descriptor. errno on failure.
std::expected<void, int> write_all(int fd, std::string_view content);

// A file that has taken its name. The folder is synced after that so that the name survives a
// power loss too; when that fails the file stays in place, since a file it replaced is gone
// already and removing a new one would be a folder change at the same risk.
struct PlacedFile {
    std::optional<int> folder_sync_error;
};

// The file is written and synced under a temporary name next to `path` before it takes `path`, so
// a reader sees either the old content or the whole new one, also after a power loss. errno when
// the file did not take its name; then nothing has changed.
enum class Existing { Refuse, Replace };
std::expected<PlacedFile, int> write_file(const std::filesystem::path& path, std::string_view content,
                                          Existing existing);

// Reads a file of at most `limit` bytes; EFBIG for a larger one.
std::expected<std::string, int> read_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace halvane::service_host
