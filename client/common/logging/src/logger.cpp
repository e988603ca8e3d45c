/*
 * Holds the process-wide logger. install publishes a new Installed as current, together with its
 * filter's upper level. enabled rejects records above that level cheaply before asking the filter.
 * write_record checks the target again, checks the message pattern, formats the line into a
 * thread-local buffer and writes it under one lock. install_from_environment reads the filter and
 * style variables, prints the parser's warnings to standard error, and installs the result.
 * Installed loggers are never freed, so the raw pointer in current stays valid.
 */
#include "logger.hpp"

#include "line.hpp"
#include "style.hpp"

#include <utf8.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace halvane::logging {

namespace {

// One installed configuration; it is never changed after it is published.
struct Installed {
    Filter filter;
    bool colour;
    int fd;
};

// A logger is installed once per process in the programs; tests install several. Every one stays
// alive until exit so that a record being written on another thread never sees it freed.
std::mutex install_mutex;
std::vector<std::unique_ptr<const Installed>> installed_loggers;
std::atomic<const Installed*> current{nullptr};
// A copy of the current filter's max_level, kept so that enabled can reject a record without
// touching the filter.
std::atomic<Level> upper_level{Level::Off};

// Serialises writes so that records of different threads never mix within a line.
std::mutex output_mutex;

// Returns nullopt only when the variable is unset; a variable that is set but empty comes back as
// an empty view.
std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

// Loops because write may take only part of the data; EINTR retries, and a return of zero or any
// other error drops the rest.
void write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a record that cannot be written is lost, nothing more
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void install(Filter filter, bool colour, int fd)
{
    std::lock_guard lock(install_mutex);
    // Read before the filter is moved into the Installed record.
    const auto max_level = filter.max_level();
    installed_loggers.push_back(std::make_unique<const Installed>(Installed{std::move(filter), colour, fd}));
    // The release store pairs with the acquire loads in enabled and write_record, so a thread that
    // sees the pointer also sees the filter's contents.
    current.store(installed_loggers.back().get(), std::memory_order_release);
    upper_level.store(max_level, std::memory_order_release);
}

void install_from_environment(std::string_view default_filter)
{
    auto text = environment(kFilterVariable);
    // A value that is not valid UTF-8 counts as unset, so the default filter applies.
    if (text && !system::valid_utf8(*text)) {
        text.reset();
    }
    auto parsed = parse_filter(text.value_or(default_filter));
    for (const auto& warning : parsed.warnings) {
        const auto line = warning + "\n";
        write_all(STDERR_FILENO, line.data(), line.size());
    }
    // Automatic colour needs standard error to be a terminal; TERM and the presence of NO_COLOR
    // decide the rest.
    const bool colour = colour_enabled(parse_style(environment(kStyleVariable)), ::isatty(STDERR_FILENO) == 1,
                                       environment("TERM"), environment("NO_COLOR").has_value());
    install(std::move(parsed.filter), colour, STDERR_FILENO);
}

bool enabled(Level level, std::string_view target)
{
    // For example, the filter "warn" has Warn as its upper level, so an Info record stops here.
    if (level > upper_level.load(std::memory_order_relaxed)) {
        return false;
    }
    const auto* logger = current.load(std::memory_order_acquire);
    // With nothing installed, every record is off.
    return logger != nullptr && logger->filter.admits(level, target);
}

fmt::memory_buffer& thread_message_buffer()
{
    thread_local fmt::memory_buffer buffer;
    return buffer;
}

void write_record(Level level, std::string_view target, std::string_view message)
{
    const auto* logger = current.load(std::memory_order_acquire);
    // write_record can be called without enabled, so the target check is repeated here; the
    // message pattern can only be checked now that the message is formatted.
    if (logger == nullptr || !logger->filter.admits(level, target) || !logger->filter.admits_message(message)) {
        return;
    }
    // This is a separate buffer from thread_message_buffer, because `message` may be a view into
    // that one.
    thread_local fmt::memory_buffer line;
    line.clear();
    format_line(line, std::chrono::system_clock::now(), level, target, message, logger->colour);
    // Formatting happens before the lock, so the lock covers only the write.
    std::lock_guard lock(output_mutex);
    write_all(logger->fd, line.data(), line.size());
}

}  // namespace halvane::logging
