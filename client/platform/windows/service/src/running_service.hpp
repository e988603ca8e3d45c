#pragma once

#include "error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace halvane::service_host {

// Control requests that the service manager sends to a running service, by their codes.
namespace control {
inline constexpr std::uint32_t kStop = 1;
inline constexpr std::uint32_t kPause = 2;
inline constexpr std::uint32_t kContinue = 3;
inline constexpr std::uint32_t kInterrogate = 4;
inline constexpr std::uint32_t kShutdown = 5;
inline constexpr std::uint32_t kParameterChange = 6;
inline constexpr std::uint32_t kPreShutdown = 15;
}  // namespace control

// Results a control handler answers with.
inline constexpr std::uint32_t kNoError = 0;
inline constexpr std::uint32_t kCallNotImplemented = 120;

// Bits of ServiceStatus::controls_accepted.
inline constexpr std::uint32_t kAcceptStop = 0x1;
inline constexpr std::uint32_t kAcceptShutdown = 0x4;

enum class ServiceState { StartPending, Running, Stopped };

struct ServiceStatus {
    ServiceState state;
    std::uint32_t controls_accepted = 0;
    std::uint32_t exit_code = 0;
    std::uint32_t service_specific_exit_code = 0;
    std::uint32_t check_point = 0;
    // How long the manager should wait for the next report while the state is pending.
    std::chrono::milliseconds wait_hint{0};

    bool operator==(const ServiceStatus&) const = default;
};

// Answers one control request with a result code; called on the dispatcher's thread.
using ControlHandler = std::function<std::uint32_t(std::uint32_t control)>;
// The service body, run by the dispatcher on a thread of its own with the start arguments.
using ServiceBody = std::function<void(std::span<const std::string> arguments)>;

// The operating system's service manager as the running service sees it. Every failure is the
// system's error, without causes; callers say which step failed.
class RunningService {
public:
    virtual ~RunningService() = default;

    // Control requests go to `handler` from now on, also the ones that arrived before.
    virtual std::expected<void, Error> register_control_handler(std::string_view service_name,
                                                                ControlHandler handler) = 0;
    virtual std::expected<void, Error> report_status(const ServiceStatus& status) = 0;
    // Runs `body` for the service the manager started this process for, and returns once the
    // body has returned. Fails when the service manager did not start this process.
    virtual std::expected<void, Error> run_dispatcher(std::string_view service_name, ServiceBody body) = 0;
};

}  // namespace halvane::service_host
