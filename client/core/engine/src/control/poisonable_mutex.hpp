#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace halvane::engine {

// A value behind a mutex that remembers an abnormal end: when an exception leaves a step while it
// holds the lock, the value may be half-changed, so the mutex is marked poisoned for good and later
// steps are refused instead of reading it.
template <class T>
class PoisonableMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_on_entry_(other.exceptions_on_entry_)
        {
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;

        ~Guard()
        {
            if (owner_ == nullptr) {
                return;
            }
            if (std::uncaught_exceptions() > exceptions_on_entry_) {
                owner_->poisoned_.store(true, std::memory_order_relaxed);
            }
            owner_->mutex_.unlock();
        }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex& owner) : owner_(&owner), exceptions_on_entry_(std::uncaught_exceptions()) {}

        PoisonableMutex* owner_;
        int exceptions_on_entry_;
    };

    template <class... Args>
    explicit PoisonableMutex(Args&&... args) : value_(std::forward<Args>(args)...)
    {
    }

    // Waits for the lock. Gives nothing, and holds nothing, when the mutex is poisoned.
    std::optional<Guard> lock()
    {
        mutex_.lock();
        if (poisoned_.load(std::memory_order_relaxed)) {
            mutex_.unlock();
            return std::nullopt;
        }
        return Guard(*this);
    }

    [[nodiscard]] bool is_poisoned() const { return poisoned_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    T value_;
};

}  // namespace halvane::engine
