/*
 * Keeps the stop channel in one shared State: senders raise a message count and wake the waiter,
 * the receiver takes one message per wait, and dropping the last SenderLink marks the channel
 * closed.
 */
#include "stop_channel.hpp"

namespace halvane::service_host {

namespace stop_channel_detail {

SenderLink::~SenderLink()
{
    {
        std::lock_guard lock(state->mutex);
        state->closed = true;
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    state->changed.notify_all();
}

}  // namespace stop_channel_detail

bool StopSender::send() const
{
    auto& state = *link_->state;
    {
        std::lock_guard lock(state.mutex);
        if (state.receiver_released) {
            return false;
        }
        ++state.messages;
    }
    state.changed.notify_all();
    return true;
}

StopReceiver::~StopReceiver()
{
    if (state_) {
        std::lock_guard lock(state_->mutex);
        state_->receiver_released = true;
    }
}

StopReason StopReceiver::wait()
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->messages > 0 || state_->closed; });
    // Messages win over closed, so a stop sent before the last sender went is still reported as
    // Message.
    if (state_->messages > 0) {
        --state_->messages;
        return StopReason::Message;
    }
    return StopReason::Closed;
}

StopChannel StopChannel::create()
{
    auto state = std::make_shared<stop_channel_detail::State>();
    return {StopSender(std::make_shared<stop_channel_detail::SenderLink>(state)), StopReceiver(state)};
}

}  // namespace halvane::service_host
