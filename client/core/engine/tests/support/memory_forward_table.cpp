/*
 * Serves the ForwardTable calls from an in-memory vector of rows. Each injected error, once set,
 * applies to every later call of its kind.
 */
#include "memory_forward_table.hpp"

#include <algorithm>
#include <cerrno>

namespace halvane::engine::test {

std::expected<std::vector<ForwardRow>, ForwardTableReadError> MemoryForwardTable::read()
{
    if (read_error_) {
        return std::unexpected(*read_error_);
    }
    return rows_;
}

std::expected<void, std::uint32_t> MemoryForwardTable::add(const ForwardRow& row)
{
    adds_.push_back(row);
    if (add_error_) {
        return std::unexpected(*add_error_);
    }
    rows_.push_back(row);
    return {};
}

std::expected<void, std::uint32_t> MemoryForwardTable::remove(const ForwardRow& row)
{
    removes_.push_back(row);
    if (remove_error_) {
        return std::unexpected(*remove_error_);
    }
    const auto found = std::ranges::find(rows_, row);
    if (found == rows_.end()) {
        // Removing a row that is not present fails with ESRCH even without an injected error, and
        // the call is still recorded in removes().
        return std::unexpected(ESRCH);
    }
    rows_.erase(found);
    return {};
}

}  // namespace halvane::engine::test
