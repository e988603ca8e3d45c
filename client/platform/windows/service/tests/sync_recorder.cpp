// Preloaded into the service host by a test: writes one line to the file named by $SYNC_LOG for
// each call that makes a written file durable or gives it its name, then makes the call. When
// $FAIL_FOLDER_SYNC_AFTER names "link" or "rename", the folder sync right after such a call fails
// with EIO instead, as on a disk in trouble.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

void record(const std::string& line)
{
    const char* log = ::getenv("SYNC_LOG");
    if (log == nullptr) {
        return;
    }
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

std::string path_of(int fd)
{
    char path[PATH_MAX];
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return length < 0 ? "?" : std::string(path, static_cast<std::size_t>(length));
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The call that gave a file its name last, when nothing has been synced since.
const char* last_placing = "";

bool is_folder(int fd)
{
    struct stat status{};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

extern "C" int fsync(int fd)
{
    const char* fail_after = ::getenv("FAIL_FOLDER_SYNC_AFTER");
    const bool fail = fail_after != nullptr && std::strcmp(fail_after, last_placing) == 0 && is_folder(fd);
    last_placing = "";
    if (fail) {
        record("fsync " + path_of(fd) + " failed");
        errno = EIO;
        return -1;
    }
    record("fsync " + path_of(fd));
    return next<int (*)(int)>("fsync")(fd);
}

extern "C" int link(const char* from, const char* to)
{
    record(std::string("link ") + from + " " + to);
    last_placing = "link";
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

extern "C" int rename(const char* from, const char* to)
{
    record(std::string("rename ") + from + " " + to);
    last_placing = "rename";
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}
