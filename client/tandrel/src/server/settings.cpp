/*
 * Picks one worker per reported hardware thread, falling back to 2 when none is reported.
 */
#include "server/settings.hpp"

#include <thread>

namespace halvane::server {

std::size_t default_worker_count()
{
    const auto processors = std::thread::hardware_concurrency();
    return processors == 0 ? 2 : processors;
}

}  // namespace halvane::server
