#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// Building rtnetlink requests and reading the kernel's answers. Errors are errno values.
namespace halvane::engine::netlink {

using Bytes = std::span<const std::byte>;

template <class T>
concept Plain = std::is_trivially_copyable_v<T>;

// One message to the kernel: the netlink header, the family's fixed header, then attributes, each
// padded to four bytes as the kernel expects.
class Request {
public:
    template <Plain Fixed>
    Request(std::uint16_t type, std::uint16_t flags, const Fixed& fixed)
    {
        start(type, flags);
        append(std::as_bytes(std::span(&fixed, 1)));
    }

    Request& add_bytes(std::uint16_t attribute, Bytes value);

    // A value of fixed size, such as an address in network byte order or a 32-bit number. Spans and
    // containers go through add_bytes(), so that their bytes, not the view itself, are sent.
    template <Plain T>
        requires(!std::is_convertible_v<const T&, Bytes>)
    Request& add(std::uint16_t attribute, const T& value)
    {
        return add_bytes(attribute, std::as_bytes(std::span(&value, 1)));
    }

    // The finished message, stamped with the sequence number that its answers will carry and with
    // `extra_flags` added to the flags given at construction.
    Bytes seal(std::uint32_t sequence, std::uint16_t extra_flags);

private:
    void start(std::uint16_t type, std::uint16_t flags);
    void append(Bytes bytes);

    std::vector<std::byte> bytes_;
};

// One message of an answer; its payload lies inside the received bytes.
struct Message {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::uint32_t sequence = 0;
    Bytes payload;
};

// Splits one received datagram into its messages. A length that points outside the datagram or
// below a header's size is EBADMSG: nothing of such a datagram is trusted.
std::expected<std::vector<Message>, int> split_messages(Bytes datagram);

// Attributes as the kernel lays them out, looked up by type (the nested and byte-order marks
// cleared). When a type repeats, the first one counts.
class Attributes {
public:
    // EBADMSG when an attribute's length points outside `bytes`.
    static std::expected<Attributes, int> parse(Bytes bytes);

    [[nodiscard]] std::optional<Bytes> find(std::uint16_t type) const;

    // The attribute's value when it has exactly the size of T.
    template <Plain T>
    [[nodiscard]] std::optional<T> get(std::uint16_t type) const
    {
        const auto value = find(type);
        if (!value || value->size() != sizeof(T)) {
            return std::nullopt;
        }
        T result;
        std::memcpy(&result, value->data(), sizeof(T));
        return result;
    }

private:
    std::vector<std::pair<std::uint16_t, Bytes>> entries_;
};

// A family's fixed header and the attributes after it.
template <Plain Fixed>
struct Parsed {
    Fixed fixed;
    Attributes attributes;
};

// The bytes that a fixed header of `size` bytes occupies, padded as the kernel pads it.
std::size_t aligned(std::size_t size);

template <Plain Fixed>
std::expected<Parsed<Fixed>, int> parse_payload(Bytes payload)
{
    if (payload.size() < sizeof(Fixed)) {
        return std::unexpected(EBADMSG);
    }
    Parsed<Fixed> parsed{};
    std::memcpy(&parsed.fixed, payload.data(), sizeof(Fixed));
    const auto rest = payload.subspan(std::min(aligned(sizeof(Fixed)), payload.size()));
    auto attributes = Attributes::parse(rest);
    if (!attributes) {
        return std::unexpected(attributes.error());
    }
    parsed.attributes = std::move(*attributes);
    return parsed;
}

}  // namespace halvane::engine::netlink
