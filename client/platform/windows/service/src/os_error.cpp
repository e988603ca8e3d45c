#include "os_error.hpp"

#include "quoted.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace halvane::service_host {

namespace {

std::string system_text(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);  // the GNU form returns the text to use
}

std::string_view kind_name(int code)
{
    static constexpr std::pair<int, std::string_view> kinds[] = {
        {EPERM, "PermissionDenied"},  {EACCES, "PermissionDenied"}, {ENOENT, "NotFound"},
        {EINTR, "Interrupted"},       {EAGAIN, "WouldBlock"},        {ENOMEM, "OutOfMemory"},
        {EBUSY, "ResourceBusy"},      {EEXIST, "AlreadyExists"},     {ENOTDIR, "NotADirectory"},
        {EISDIR, "IsADirectory"},     {EINVAL, "InvalidInput"},      {ETXTBSY, "ExecutableFileBusy"},
        {ENOSPC, "StorageFull"},      {EROFS, "ReadOnlyFilesystem"}, {EPIPE, "BrokenPipe"},
        {ENOSYS, "Unsupported"},      {ENOTCONN, "NotConnected"},    {ECONNREFUSED, "ConnectionRefused"},
        {EADDRINUSE, "AddrInUse"},    {ETIMEDOUT, "TimedOut"},
    };
    for (const auto& [known, name] : kinds) {
        if (known == code) {
            return name;
        }
    }
    return "Uncategorized";
}

}  // namespace

Error system_error(int code)
{
    return {fmt::format("{} (os error {})", system_text(code), code), {}};
}

std::string os_error_debug_form(int code)
{
    return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code, kind_name(code), quoted_form(system_text(code)));
}

}  // namespace halvane::service_host
