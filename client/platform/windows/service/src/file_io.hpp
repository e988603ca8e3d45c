#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvane::service_host {

// Writes all of `content` to the descriptor. errno on failure.
std::expected<void, int> write_all(int fd, std::string_view content);

// The file is written under a temporary name next to `path` first, so a reader sees either the
// old content or the whole new one, also after a power loss once this has returned. errno on
// failure.
enum class Existing { Refuse, Replace };
std::expected<void, int> write_file(const std::filesystem::path& path, std::string_view content, Existing existing);

// Reads a file of at most `limit` bytes; EFBIG for a larger one.
std::expected<std::string, int> read_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace halvane::service_host
