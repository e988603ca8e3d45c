#pragma once

#include <coroutine>
#include <utility>
#include <vector>

#include "memory_credential_store.hpp"

namespace halvane::ui::testing {

// A credential store in memory whose calls wait, while it is held, until the test releases them:
// a store that asks the user to unlock it first.
class HeldCredentialStore final : public MemoryCredentialStore {
public:
    void hold() { held_ = true; }
    // Lets every waiting call go on, in the order they came, and the later ones through at once.
    void release() {
        held_ = false;
        for (std::coroutine_handle<> waiting : std::exchange(waiting_, {})) {
            waiting.resume();
        }
    }
    int waiting() const { return static_cast<int>(waiting_.size()); }

    QCoro::Task<SettingsResult<std::optional<QString>>> read(QString key) override {
        co_await Gate{this};
        co_return co_await MemoryCredentialStore::read(std::move(key));
    }
    QCoro::Task<SettingsResult<void>> write(QString key, QString value) override {
        co_await Gate{this};
        co_return co_await MemoryCredentialStore::write(std::move(key), std::move(value));
    }
    QCoro::Task<SettingsResult<void>> remove(QString key) override {
        co_await Gate{this};
        co_return co_await MemoryCredentialStore::remove(std::move(key));
    }

private:
    struct Gate {
        HeldCredentialStore* store;
        bool await_ready() const noexcept { return !store->held_; }
        void await_suspend(std::coroutine_handle<> waiter) { store->waiting_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    bool held_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

}  // namespace halvane::ui::testing
