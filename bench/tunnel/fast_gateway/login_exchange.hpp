#pragma once

#include "tls_channel.hpp"

#include <string>

namespace fast_gateway {

// What the tunnel answer hands the client.
struct TunnelAnswer {
    std::string address;
    std::string netmask;
    int mtu;
};

// Answers the client's HTTP requests on the channel, in turn: the init post with the user-name form,
// the user-name post with the password form, the password post with the success document and a
// session cookie, and the tunnel request (with that cookie) with "CONNECTED". Any credentials pass.
// True once the tunnel was accepted; false when the client went away or asked for something else.
bool answer_until_tunnel(TlsChannel& channel, const TunnelAnswer& tunnel);

}  // namespace fast_gateway
