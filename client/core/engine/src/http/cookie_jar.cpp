/*
 * Keeps a connection run's cookies in two name-ordered maps: those given at construction, and
 * later additions and removal marks, which win over a same-named original in find and list. remove
 * never erases anything; it records a mark, adding a placeholder entry when the name was only
 * original or unknown, so the original stays hidden.
 */
#include "http/cookie_jar.hpp"

namespace halvane::engine {

CookieJar::CookieJar(const std::vector<Cookie>& original)
{
    for (const auto& cookie : original) {
        // A later cookie of the same name in the vector replaces an earlier one.
        original_.insert_or_assign(cookie.name, cookie);
    }
}

void CookieJar::add(Cookie cookie)
{
    // The key is copied out first because the Entry built in the same call moves from `cookie`, so
    // reading cookie.name there could see a moved-from string.
    auto name = cookie.name;
    added_.insert_or_assign(std::move(name), Entry{std::move(cookie), false});
}

void CookieJar::remove(std::string_view name)
{
    const auto entry = added_.find(name);
    if (entry != added_.end()) {
        entry->second.removed = true;
    } else {
        added_.emplace(std::string(name), Entry{Cookie{std::string(name), {}, {}}, true});
    }
}

std::optional<Cookie> CookieJar::find(std::string_view name) const
{
    if (const auto entry = added_.find(name); entry != added_.end()) {
        if (entry->second.removed) {
            return std::nullopt;
        }
        return entry->second.cookie;
    }
    if (const auto cookie = original_.find(name); cookie != original_.end()) {
        return cookie->second;
    }
    return std::nullopt;
}

std::vector<Cookie> CookieJar::list() const
{
    std::vector<Cookie> cookies;
    for (const auto& [name, entry] : added_) {
        if (!entry.removed) {
            cookies.push_back(entry.cookie);
        }
    }
    for (const auto& [name, cookie] : original_) {
        if (!added_.contains(name)) {
            cookies.push_back(cookie);
        }
    }
    return cookies;
}

std::optional<Cookie> find_webvpnc_cookie(const CookieJar& jar)
{
    return jar.find("webvpnc");
}

}  // namespace halvane::engine
