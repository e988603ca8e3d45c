/*
 * Holds the route table, matched by a linear scan that returns the first exact method and path
 * match.
 */
#include "server/app.hpp"

namespace halvane::server {

const Route* App::find(http::verb method, std::string_view path) const
{
    for (const auto& route : routes) {
        if (route.method == method && route.path == path) {
            return &route;
        }
    }
    return nullptr;
}

}  // namespace halvane::server
