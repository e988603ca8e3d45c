#pragma once

#include "adapter/adapter.hpp"
#include "http/http_response.hpp"

#include <expected>
#include <string>

namespace halvane::engine {

// The adapter settings that the gateway's tunnel answer assigns: address (also the destination) and
// netmask from the first "X-CSTP-Address" and "X-CSTP-Netmask", DNS servers from every
// "X-CSTP-DNS" in arrival order. Names must match exactly. A missing header or a value that is not an
// IP address text is "bad gateway".
std::expected<AdapterSettings, std::string> adapter_settings_from(const HttpHeaders& headers);

}  // namespace halvane::engine
