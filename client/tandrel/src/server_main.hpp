#pragma once

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <system_error>

namespace halvane::tandrel {

// Sets up logging, the engine and the loopback server, and serves until Ctrl-C; an error when the
// server could not be set up or started.
boost::asio::awaitable<std::expected<void, std::error_code>> serve();

// The program: runs serve() on the main thread's runtime. Exit code 0 after a stop, 1 after a
// failed start (with "Error: " and the error on standard error).
int server_main();

}  // namespace halvane::tandrel
