/*
 * Maps an errno value to the category name used in the programs' error reports. Codes that share a
 * meaning share a name, and every code not listed, including zero, gets "Uncategorized".
 */
#include "os_error_kind.hpp"

#include <cerrno>

namespace halvane::system {

std::string_view os_error_kind(int code)
{
    switch (code) {
    // Both "operation not permitted" and "access denied" report as PermissionDenied.
    case EPERM:
    case EACCES: return "PermissionDenied";
    case ENOENT: return "NotFound";
    case EINTR: return "Interrupted";
    case E2BIG: return "ArgumentListTooLong";
    case EAGAIN: return "WouldBlock";
    case ENOMEM: return "OutOfMemory";
    case EBUSY: return "ResourceBusy";
    case EEXIST: return "AlreadyExists";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case EINVAL: return "InvalidInput";
    case ETXTBSY: return "ExecutableFileBusy";
    case ENOSPC: return "StorageFull";
    case EROFS: return "ReadOnlyFilesystem";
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
    // Any value not listed above, including codes this platform does not define here.
    default: return "Uncategorized";
    }
}

}  // namespace halvane::system
