#include "service_body.hpp"

#include "os_error.hpp"
#include "service_names.hpp"
#include "spawn_child.hpp"

#include <logger.hpp>

#include <mutex>
#include <optional>
#include <thread>

namespace halvane::service_host {

namespace {

// The body's child. The lock is held once around the start and once around the whole stop.
struct ChildSlot {
    std::mutex mutex;
    std::optional<ChildProcess> child;
};

ServiceStatus status(ServiceState state, std::uint32_t accepted, std::uint32_t check_point,
                     std::chrono::milliseconds wait_hint)
{
    return {state, accepted, 0, 0, check_point, wait_hint};
}

void start_child(ChildSlot& slot)
{
    std::lock_guard lock(slot.mutex);
    auto child = spawn_child();
    if (!child) {
        logging::error(kLogTarget, "failed to spawn child tandrel: {}", report_form(child.error()));
        return;
    }
    logging::info(kLogTarget, "spawned child (pid={})", child->pid());
    slot.child.emplace(std::move(*child));
}

void stop_child(ChildSlot& slot, const ServiceBodySettings& settings)
{
    std::lock_guard lock(slot.mutex);
    if (!slot.child) {
        return;
    }
    // A child that has ended on its own but was not waited for still takes the signal, so
    // "killed child" holds for it as well.
    if (auto killed = slot.child->kill()) {
        logging::info(kLogTarget, "killed child");
    } else {
        logging::warn(kLogTarget, "failed to kill child: {}", os_error_debug_form(killed.error()));
    }
    wait_for_child_exit(*slot.child, settings.kill_wait_limit, settings.kill_wait_step);
    slot.child.reset();
}

}  // namespace

void service_main(RunningService& manager, std::span<const std::string> /*arguments: unused*/,
                  const ServiceBodySettings& settings)
{
    auto channel = StopChannel::create();
    std::optional<StopReceiver> receiver(std::move(channel.receiver));
    auto registered = manager.register_control_handler(
        kServiceName, [sender = channel.sender](std::uint32_t control) {
            return service_control_handler(control, sender);
        });
    if (!registered) {
        const auto error = wrap("register service control handler",
                                wrap("IO error in winapi call", std::move(registered.error())));
        logging::error(kLogTarget, "service main failed: {}", report_form(error));
        return;
    }

    // Status reports that fail change nothing about what the service does.
    (void)manager.report_status(status(ServiceState::StartPending, kAcceptStop, 1, std::chrono::seconds(10)));

    ChildSlot slot;
    start_child(slot);
    (void)manager.report_status(status(ServiceState::Running, kAcceptStop | kAcceptShutdown, 0, {}));

    (void)receiver->wait();
    receiver.reset();
    logging::info(kLogTarget, "received stop signal \u2014 terminating child if running");

    stop_child(slot, settings);
    (void)manager.report_status(status(ServiceState::Stopped, 0, 0, {}));
}

std::uint32_t service_control_handler(std::uint32_t control, const StopSender& context)
{
    switch (control) {
    case control::kStop:
    case control::kShutdown:
        (void)context.send();  // after the first stop nobody listens, and that is fine
        return kNoError;
    case control::kInterrogate: return kNoError;
    default: return kCallNotImplemented;
    }
}

void wait_for_child_exit(ChildProcess& child, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto ended = child.try_wait();
        if (!ended || *ended || std::chrono::steady_clock::now() - start >= limit) {
            return;
        }
        std::this_thread::sleep_for(step);
    }
}

}  // namespace halvane::service_host
