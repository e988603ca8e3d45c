// Preloaded into the service host by a test: writes one line to the file named by $SYNC_LOG for
// each call that makes a written file durable or gives it its name, then makes the call.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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

}  // namespace

extern "C" int fsync(int fd)
{
    record("fsync " + path_of(fd));
    return next<int (*)(int)>("fsync")(fd);
}

extern "C" int link(const char* from, const char* to)
{
    record(std::string("link ") + from + " " + to);
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

extern "C" int rename(const char* from, const char* to)
{
    record(std::string("rename ") + from + " " + to);
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}
