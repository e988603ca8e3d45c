#pragma once

#include <chrono>
#include <expected>
#include <string>

namespace halvane::engine::test {

// Fills the send side of a connected TCP socket behind its owner's back, for a peer that reads
// nothing, until not one byte more can leave or even be queued: the peer has closed its window,
// nothing is on its way to it (so no acknowledgement can still make room), and the socket's queue
// has used up its send buffer and ends in a segment closed to further bytes. From then on a write
// on the socket waits until the peer reads, however slow the machine. The peer's receive buffer
// must be fixed before the connection is made, so that the window it offers fits in it; otherwise
// it drops what it has no room for and the filling never settles. Gives up after `bound`, naming
// the state the socket was in.
std::expected<void, std::string> fill_until_held(int socket, std::chrono::milliseconds bound = std::chrono::seconds(10));

}  // namespace halvane::engine::test
