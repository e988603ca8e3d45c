#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace halvane::service_host {

// An in-process channel of empty messages that tells the service body to stop. Copies of the
// sending end share it; the channel counts as closed once the last copy is gone.
namespace stop_channel_detail {
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t messages = 0;
    bool closed = false;
    bool receiver_released = false;
};
// Closes the channel when the last sending end that shares it is dropped.
struct SenderLink {
    explicit SenderLink(std::shared_ptr<State> state) : state(std::move(state)) {}
    SenderLink(const SenderLink&) = delete;
    SenderLink& operator=(const SenderLink&) = delete;
    ~SenderLink();
    std::shared_ptr<State> state;
};
}  // namespace stop_channel_detail

class StopSender {
public:
    // False once the receiving end has been released: nobody reads the message any more.
    bool send() const;

private:
    friend struct StopChannel;
    explicit StopSender(std::shared_ptr<stop_channel_detail::SenderLink> link) : link_(std::move(link)) {}
    std::shared_ptr<stop_channel_detail::SenderLink> link_;
};

enum class StopReason { Message, Closed };

class StopReceiver {
public:
    StopReceiver(StopReceiver&&) = default;
    StopReceiver& operator=(StopReceiver&&) = delete;
    StopReceiver(const StopReceiver&) = delete;
    StopReceiver& operator=(const StopReceiver&) = delete;
    ~StopReceiver();

    // Blocks until a message arrives or every sending end is gone.
    StopReason wait();

private:
    friend struct StopChannel;
    explicit StopReceiver(std::shared_ptr<stop_channel_detail::State> state) : state_(std::move(state)) {}
    std::shared_ptr<stop_channel_detail::State> state_;
};

struct StopChannel {
    StopSender sender;
    StopReceiver receiver;

    static StopChannel create();
};

}  // namespace halvane::service_host
