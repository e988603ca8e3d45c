#pragma once

#include "server/request.hpp"
#include "server/response.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace halvane::server {

enum class BodyUse {
    Ignored,  // answered whatever the body and its content type
    Json,     // a JSON body, checked and decoded before the handler runs
};

struct Route {
    http::verb method;
    std::string_view path;
    std::string_view name;
    BodyUse body;
    std::function<Response(Request&)> handler;
};

// One worker's application: its routes in registration order.
struct App {
    std::vector<Route> routes;

    // The first route whose method and whole path both match; none for another method on a known
    // path as well.
    [[nodiscard]] const Route* find(http::verb method, std::string_view path) const;
};

// Builds a worker's application, once, on that worker's thread.
using AppFactory = std::function<App()>;

}  // namespace halvane::server
