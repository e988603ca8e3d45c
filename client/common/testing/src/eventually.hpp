#pragma once

#include <chrono>
#include <thread>

namespace halvane::testing {

// Polls until `holds` is true or `limit` has passed; gives whether it held at the last look. For
// results that another thread or process delivers without telling the test when.
template <class Predicate>
bool eventually(Predicate holds, std::chrono::steady_clock::duration limit = std::chrono::seconds(10))
{
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (holds()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return holds();
}

}  // namespace halvane::testing
