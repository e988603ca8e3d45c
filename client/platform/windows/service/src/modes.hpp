#pragma once

#include "error.hpp"
#include "service_manager.hpp"

#include <expected>

namespace halvane::service_host {

// Runs tandrel in the foreground and waits for it; its exit code is logged, not passed on.
std::expected<void, Error> run_console();

// Creates the service for this executable, describes it and starts it once.
std::expected<void, Error> install_service(ServiceManager& manager);

// Asks the service to stop, without waiting, and deletes it.
std::expected<void, Error> uninstall_service(ServiceManager& manager);

// Hands this thread to the service dispatcher until the service has stopped.
std::expected<void, Error> run_service(ServiceManager& manager);

}  // namespace halvane::service_host
