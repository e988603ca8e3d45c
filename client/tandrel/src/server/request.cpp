#include "server/request.hpp"

#include <algorithm>
#include <cctype>

namespace halvane::server {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

}  // namespace

std::string_view RequestHead::path() const
{
    std::string_view path = target;
    path = path.substr(0, path.find('?'));
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (starts_with_ignoring_case(path, scheme)) {
            path.remove_prefix(scheme.size());
            const auto slash = path.find('/');
            return slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
        }
    }
    return path;
}

}  // namespace halvane::server
