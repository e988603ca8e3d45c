#include "server/json_body.hpp"

#include <blanks.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace halvane::server {

namespace {

// RFC 9110 token characters.
bool is_token(std::string_view text)
{
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || extra.find(c) != std::string_view::npos;
    });
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

bool is_json_content_type(std::optional<std::string_view> content_type)
{
    if (!content_type) {
        return false;
    }
    const auto media_type = system::trim_blanks(content_type->substr(0, content_type->find(';')));
    const auto slash = media_type.find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    const auto type = media_type.substr(0, slash);
    const auto subtype = media_type.substr(slash + 1);
    if (!is_token(type) || !is_token(subtype)) {
        return false;
    }
    const auto name = lower(subtype);
    return name == "json" || name.ends_with("+json");
}

std::optional<Response> refuse_json_head(const RequestHead& head, std::size_t limit)
{
    if (!is_json_content_type(head.content_type)) {
        return text_answer(400, "Content type error");
    }
    if (head.content_length && *head.content_length > limit) {
        return text_answer(413, fmt::format("JSON payload ({} bytes) is larger than allowed (limit: {} bytes).",
                                            *head.content_length, limit));
    }
    return std::nullopt;
}

Response json_body_over_limit(std::size_t limit)
{
    return text_answer(413, fmt::format("JSON payload has exceeded limit ({} bytes).", limit));
}

Response json_deserialize_error(std::string_view message)
{
    return text_answer(400, fmt::format("Json deserialize error: {}", message));
}

Response payload_read_error(std::string_view message)
{
    return text_answer(400, fmt::format("Error that occur during reading payload: {}", message));
}

}  // namespace halvane::server
