#include "os_error.hpp"

#include "debug_form.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace halvane::tandrel {

namespace {

std::string_view kind_name(int code)
{
    switch (code) {
    case EPERM:
    case EACCES: return "PermissionDenied";
    case ENOENT: return "NotFound";
    case EINTR: return "Interrupted";
    case E2BIG: return "ArgumentListTooLong";
    case EAGAIN: return "WouldBlock";
    case ENOMEM: return "OutOfMemory";
    case EBUSY: return "ResourceBusy";
    case EEXIST: return "AlreadyExists";
    case EINVAL: return "InvalidInput";
    case ENOSPC: return "StorageFull";
    case EPIPE: return "BrokenPipe";
    case ENOSYS: return "Unsupported";
    case EADDRINUSE: return "AddrInUse";
    case EADDRNOTAVAIL: return "AddrNotAvailable";
    case ENETDOWN: return "NetworkDown";
    case ENETUNREACH: return "NetworkUnreachable";
    case ECONNABORTED: return "ConnectionAborted";
    case ECONNRESET: return "ConnectionReset";
    case ENOTCONN: return "NotConnected";
    case ETIMEDOUT: return "TimedOut";
    case ECONNREFUSED: return "ConnectionRefused";
    case EHOSTUNREACH: return "HostUnreachable";
    default: return "Uncategorized";
    }
}

}  // namespace

std::string error_debug_form(const std::error_code& error)
{
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
        return error_debug_form(error.message());
    }
    std::string message;
    append_quoted(message, error.message());
    return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", error.value(), kind_name(error.value()), message);
}

std::string error_debug_form(std::string_view message)
{
    std::string quoted;
    append_quoted(quoted, message);
    return fmt::format("Custom {{ kind: Other, error: {} }}", quoted);
}

}  // namespace halvane::tandrel
