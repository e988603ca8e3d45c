#pragma once

#include "http/cookie.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::engine {

// The gateway's cookies for one connection run, keyed by exact (case-sensitive) name. Nothing in it
// ever expires. It keeps the cookies it was created with apart from those added later; an added
// entry, removed mark included, hides a created-with cookie of the same name. An empty jar is a
// value-initialised one; emptying it is assigning a new one.
class CookieJar {
public:
    CookieJar() = default;
    explicit CookieJar(const std::vector<Cookie>& original);

    // Stores `cookie`, replacing any cookie of its name and clearing that name's removed mark.
    void add(Cookie cookie);
    // Marks the cookie of `name` as removed: lookups and the listing no longer show it.
    void remove(std::string_view name);

    // The cookie of `name` unless it is marked removed.
    [[nodiscard]] std::optional<Cookie> find(std::string_view name) const;
    // Every cookie a lookup would find: the added ones, then those created with (order by name).
    [[nodiscard]] std::vector<Cookie> list() const;

private:
    struct Entry {
        Cookie cookie;
        bool removed = false;
    };

    std::map<std::string, Entry, std::less<>> added_;
    std::map<std::string, Cookie, std::less<>> original_;
};

// The gateway's session cookie "webvpnc" (whatever its value), or nothing. While it is held, the
// connection run skips the login.
std::optional<Cookie> find_webvpnc_cookie(const CookieJar& jar);

}  // namespace halvane::engine
