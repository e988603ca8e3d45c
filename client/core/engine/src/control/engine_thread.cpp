/*
 * Starts engine threads through POSIX threads with a chosen stack size and wraps each one in a
 * move-only handle. spawn() hands a heap copy of the body to the new thread, and run_body takes it
 * over and frees it once the body returns or throws. A handle that still holds a thread either
 * joins it or detaches it when dropped or replaced, and a moved-from handle holds none.
 */
#include "control/engine_thread.hpp"

#include <memory>
#include <utility>

namespace halvane::engine {

namespace {

void* run_body(void* argument)
{
    // Takes ownership of the body that spawn() released, so it is freed on the normal path and on
    // the exception path alike.
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    try {
        (*body)();
    } catch (...) {
        // The thread's outcome is ignored by whoever waits for it; an escaping exception must not
        // end the whole process.
    }
    return nullptr;
}

// pthread_attr_t needs an explicit destroy on every path.
class ThreadAttributes {
public:
    ThreadAttributes() { error_ = ::pthread_attr_init(&attributes_); }
    ~ThreadAttributes()
    {
        // Only attributes that initialised successfully are destroyed.
        if (error_ == 0) {
            ::pthread_attr_destroy(&attributes_);
        }
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    int init_error() const { return error_; }
    pthread_attr_t* get() { return &attributes_; }

private:
    pthread_attr_t attributes_{};
    int error_ = 0;
};

}  // namespace

std::expected<EngineThread, std::error_code> EngineThread::spawn(std::size_t stack_size, std::function<void()> body)
{
    ThreadAttributes attributes;
    if (attributes.init_error() != 0) {
        return std::unexpected(std::error_code(attributes.init_error(), std::system_category()));
    }
    if (const int error = ::pthread_attr_setstacksize(attributes.get(), stack_size); error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    auto owned_body = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread{};
    if (const int error = ::pthread_create(&thread, attributes.get(), run_body, owned_body.get()); error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    // Released only after pthread_create has succeeded; on any earlier return the unique_ptr still
    // frees the body.
    owned_body.release();  // the thread owns it now
    return EngineThread(thread);
}

EngineThread::EngineThread(EngineThread&& other) noexcept : thread_(std::exchange(other.thread_, std::nullopt)) {}

EngineThread& EngineThread::operator=(EngineThread&& other) noexcept
{
    if (this != &other) {
        release();
        thread_ = std::exchange(other.thread_, std::nullopt);
    }
    return *this;
}

EngineThread::~EngineThread() { release(); }

void EngineThread::join()
{
    if (thread_) {
        ::pthread_join(*thread_, nullptr);
        // Reset so that the destructor does not detach a thread that has already been joined.
        thread_.reset();
    }
}

void EngineThread::release()
{
    if (thread_) {
        ::pthread_detach(*thread_);
        thread_.reset();
    }
}

}  // namespace halvane::engine
