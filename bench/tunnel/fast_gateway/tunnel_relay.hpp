#pragma once

#include "tls_channel.hpp"

namespace fast_gateway {

// Carries the tunnel on an accepted connection until it ends: packets from the TUN device go to the
// client as data frames, many per TLS write; data frames from the client go into the TUN device;
// dead-peer requests are answered. Returns when the client disconnects, terminates or goes away.
void relay_tunnel(TlsChannel& channel, int tun_fd);

}  // namespace fast_gateway
