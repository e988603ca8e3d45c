#pragma once

#include <boost/system/error_code.hpp>

#include <expected>

namespace halvane::engine {

// The outcome of one I/O step: its value, or the system's error code.
template <class T>
using IoResult = std::expected<T, boost::system::error_code>;

}  // namespace halvane::engine
