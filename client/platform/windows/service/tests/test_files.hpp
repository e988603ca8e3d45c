#pragma once

#include <eventually.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace halvane::service_host::testing {

using halvane::testing::eventually;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes an executable shell script. The file is closed before this returns and never inherited
// by a child, so starting it right away cannot fail with "text file busy".
void write_script(const std::filesystem::path& path, std::string_view body);
void write_text(const std::filesystem::path& path, std::string_view content, int mode = 0644);
std::string read_text(const std::filesystem::path& path);

}  // namespace halvane::service_host::testing
