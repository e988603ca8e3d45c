#include "executable_path.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace halvane::service_host {

std::expected<std::filesystem::path, int> current_executable_path()
{
    // readlink gives no length up front: grow the buffer until the path fits with room to spare.
    for (std::size_t size = 256; size <= 65536; size *= 2) {
        std::string buffer(size, '\0');
        const auto length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::unexpected(errno);
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return std::filesystem::path(std::move(buffer));
        }
    }
    return std::unexpected(ENAMETOOLONG);
}

}  // namespace halvane::service_host
