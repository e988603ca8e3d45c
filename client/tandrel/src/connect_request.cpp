/*
 * Parses the POST /connect body with nlohmann's event (SAX) reader instead of its DOM. Each event
 * passes through the reader, which tracks depth and the top-level form (object or array). It fills
 * the three optional fields and keeps only the first error. Stopping at that first error ends the
 * parse, and result() returns either the error or the request.
 */
#include "connect_request.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <unordered_set>

namespace halvane::tandrel {

namespace {

using json = nlohmann::json;

// The order here is both the array form's element order and each field's slot index.
constexpr std::array<std::string_view, 3> kFields = {"gateway", "username", "password"};

// Walks the JSON events and keeps only what ConnectRequest needs; nlohmann's own DOM parser would
// let a repeated key overwrite the first one silently.
class ConnectRequestReader final : public nlohmann::json_sax<json> {
public:
    // Null passes is_null, so it fills its slot with an empty optional rather than failing as a
    // non-string.
    bool null() override { return value("null", std::nullopt, true); }
    bool boolean(bool v) override { return value(fmt::format("boolean `{}`", v), std::nullopt); }
    bool number_integer(number_integer_t v) override { return value(fmt::format("integer `{}`", v), std::nullopt); }
    bool number_unsigned(number_unsigned_t v) override { return value(fmt::format("integer `{}`", v), std::nullopt); }
    bool number_float(number_float_t, const string_t& text) override
    {
        return value(fmt::format("floating point `{}`", text), std::nullopt);
    }
    bool string(string_t& v) override
    {
        // dump() puts the string in JSON quotes for the error message, e.g. string "x".
        auto kind = fmt::format("string {}", json(v).dump());
        return value(kind, std::move(v));
    }
    bool binary(binary_t&) override { return value("bytes", std::nullopt); }

    bool start_object(std::size_t) override { return open("map", Form::Object); }
    bool start_array(std::size_t) override { return open("sequence", Form::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Only keys of the top-level object count; nested keys are ignored. Unknown names are checked
    // for duplicates too.
    bool key(string_t& name) override
    {
        if (depth_ != 1) {
            return true;
        }
        if (!seen_keys_.insert(name).second) {
            return fail(fmt::format("duplicate field `{}`", name));
        }
        slot_ = slot_for(name);
        return true;
    }

    // The library's message keeps only the part after its bracketed tag, so clients see no library
    // naming.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        // "[json.exception.parse_error.101] parse error at ..." without the library's tag.
        std::string_view text = error.what();
        if (const auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != text.npos) {
            text.remove_prefix(tag_end + 2);
        }
        return fail(std::string(text));
    }

    // Any recorded error wins, even if some fields were filled.
    std::expected<ConnectRequest, std::string> result() &&
    {
        if (!error_.empty()) {
            return std::unexpected(std::move(error_));
        }
        return std::move(request_);
    }

private:
    enum class Form { None, Object, Array };
    // One past the last slot marks a value to skip; slot_ starts here, so nothing is stored before
    // a key or element chooses a slot.
    static constexpr std::size_t kSkipped = kFields.size();

    static std::size_t slot_for(std::string_view name)
    {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (kFields[i] == name) {
                return i;
            }
        }
        return kSkipped;
    }

    // slot must be below 3; callers check for kSkipped first.
    std::optional<std::string>& field(std::size_t slot)
    {
        std::array<std::optional<std::string>*, 3> fields = {&request_.gateway, &request_.username,
                                                              &request_.password};
        return *fields[slot];
    }

    // A value begins at depth 1: in the array form it takes the next slot.
    bool next_slot()
    {
        // In the object form, slot_ was already set by key(), so nothing changes here. A fourth
        // element, as in ["g","u","p","x"], fails once elements_ has reached 3.
        if (form_ == Form::Array) {
            if (elements_ == kFields.size()) {
                return fail("trailing characters");
            }
            slot_ = elements_++;
        }
        return true;
    }

    // A JSON value other than an object or array; `text` holds it when it is a string.
    bool value(const std::string& kind, std::optional<std::string> text, bool is_null = false)
    {
        // A top-level scalar, such as the body 5, fails with "invalid type: integer `5`, expected
        // struct ConnectRequest".
        if (depth_ == 0) {
            return fail(fmt::format("invalid type: {}, expected struct ConnectRequest", kind));
        }
        // Values inside nested containers are skipped; they can only sit under an unknown key.
        if (depth_ > 1) {
            return true;
        }
        if (!next_slot()) {
            return false;
        }
        if (slot_ == kSkipped) {
            return true;
        }
        // A number or boolean for a known field is refused; a string or null is stored.
        if (!text && !is_null) {
            return fail(fmt::format("invalid type: {}, expected a string", kind));
        }
        field(slot_) = std::move(text);
        return true;
    }

    // At depth 1 a container for a known field is refused, e.g. {"gateway":{}}. Under an unknown
    // key it is accepted and its contents are skipped by depth.
    bool open(std::string_view kind, Form form)
    {
        if (depth_ == 0) {
            form_ = form;
        } else if (depth_ == 1) {
            if (!next_slot()) {
                return false;
            }
            if (slot_ != kSkipped) {
                return fail(fmt::format("invalid type: {}, expected a string", kind));
            }
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        // Closing a short top-level array fails; ["g","u"] gives "invalid length 2, expected
        // struct ConnectRequest with 3 elements".
        if (depth_ == 0 && form_ == Form::Array && elements_ < kFields.size()) {
            return fail(fmt::format("invalid length {}, expected struct ConnectRequest with 3 elements", elements_));
        }
        return true;
    }

    // Returning false makes the parser stop, and only the first message is kept.
    bool fail(std::string message)
    {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }

    ConnectRequest request_;
    std::string error_;
    Form form_ = Form::None;
    std::size_t depth_ = 0;
    std::size_t slot_ = kSkipped;
    std::size_t elements_ = 0;
    std::unordered_set<std::string> seen_keys_;
};

}  // namespace

std::expected<ConnectRequest, std::string> parse_connect_request(std::string_view body)
{
    // nlohmann's reader skips a byte order mark; JSON text on the wire has none.
    if (body.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(std::string("expected value at line 1 column 1"));
    }
    ConnectRequestReader reader;
    // The strict flag makes content after the first value an error, which reaches parse_error.
    json::sax_parse(body.begin(), body.end(), &reader, nlohmann::detail::input_format_t::json, true);
    return std::move(reader).result();
}

}  // namespace halvane::tandrel
