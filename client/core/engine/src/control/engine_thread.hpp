#pragma once

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <system_error>

namespace halvane::engine {

// The stack of an engine thread: the connection run's coroutines and the TLS library need more
// than the smallest stacks, and far less than the default 8 MiB.
inline constexpr std::size_t kEngineThreadStackSize = 2 * 1024 * 1024;

// The handle of one engine thread. A handle that is dropped, or replaced, releases its thread
// without waiting for it; only join() waits.
class EngineThread {
public:
    // Starts an unnamed thread with the given stack size running `body`. On failure `body` is
    // discarded and the system's error is returned.
    static std::expected<EngineThread, std::error_code> spawn(std::size_t stack_size, std::function<void()> body);

    EngineThread(EngineThread&& other) noexcept;
    EngineThread& operator=(EngineThread&& other) noexcept;
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;
    ~EngineThread();

    // Waits until the thread has ended, however long that takes. Its outcome is not looked at.
    void join();

private:
    explicit EngineThread(pthread_t thread) : thread_(thread) {}
    void release();

    std::optional<pthread_t> thread_;
};

}  // namespace halvane::engine
