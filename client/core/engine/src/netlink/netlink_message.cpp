/*
 * Builds a netlink request in one growing byte vector, padding each piece to the kernel's
 * alignment, and parses received datagrams into messages and attributes that point into the
 * received bytes without copying them. A request starts with its netlink header, then gains the
 * family's fixed header and attributes through append, and seal writes the final length, sequence
 * and flags into the header at the front. Parsing checks each length against the bytes left and
 * refuses the whole input on the first bad one.
 */
#include "netlink/netlink_message.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace halvane::engine::netlink {

std::size_t aligned(std::size_t size)
{
    return NLMSG_ALIGN(size);
}

void Request::start(std::uint16_t type, std::uint16_t flags)
{
    nlmsghdr header{};
    header.nlmsg_type = type;
    // NLM_F_REQUEST is set whatever the caller passes; nlmsg_len stays zero until seal.
    header.nlmsg_flags = static_cast<std::uint16_t>(flags | NLM_F_REQUEST);
    append(std::as_bytes(std::span(&header, 1)));
}

void Request::append(Bytes bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    // Padding after each piece keeps the next one aligned: a 5-byte value grows the vector by 8.
    bytes_.resize(NLMSG_ALIGN(bytes_.size()));
}

Request& Request::add_bytes(std::uint16_t attribute, Bytes value)
{
    rtattr header{};
    header.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size()));
    header.rta_type = attribute;
    // The header is four bytes, so padding it adds nothing and the value follows at once.
    append(std::as_bytes(std::span(&header, 1)));
    append(value);
    return *this;
}

Bytes Request::seal(std::uint32_t sequence, std::uint16_t extra_flags)
{
    nlmsghdr header;
    std::memcpy(&header, bytes_.data(), sizeof(header));
    // The length includes the padding of the last attribute, since append already padded it.
    header.nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    header.nlmsg_seq = sequence;
    header.nlmsg_flags = static_cast<std::uint16_t>(header.nlmsg_flags | extra_flags);
    std::memcpy(bytes_.data(), &header, sizeof(header));
    return bytes_;
}

std::expected<std::vector<Message>, int> split_messages(Bytes datagram)
{
    std::vector<Message> messages;
    while (!datagram.empty()) {
        if (datagram.size() < sizeof(nlmsghdr)) {
            return std::unexpected(EBADMSG);
        }
        nlmsghdr header;
        std::memcpy(&header, datagram.data(), sizeof(header));
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size()) {
            return std::unexpected(EBADMSG);
        }
        messages.push_back(Message{
            .type = header.nlmsg_type,
            .flags = header.nlmsg_flags,
            .sequence = header.nlmsg_seq,
            .payload = datagram.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN),
        });
        // The next message starts at the aligned length; the min keeps a last message without its
        // padding from running past the end.
        datagram = datagram.subspan(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size()));
    }
    return messages;
}

std::expected<Attributes, int> Attributes::parse(Bytes bytes)
{
    Attributes attributes;
    while (!bytes.empty()) {
        if (bytes.size() < sizeof(rtattr)) {
            return std::unexpected(EBADMSG);
        }
        rtattr header;
        std::memcpy(&header, bytes.data(), sizeof(header));
        if (header.rta_len < sizeof(rtattr) || header.rta_len > bytes.size()) {
            return std::unexpected(EBADMSG);
        }
        // Masking drops the nested and byte-order bits, so find matches the plain type.
        const auto type = static_cast<std::uint16_t>(header.rta_type & NLA_TYPE_MASK);
        attributes.entries_.emplace_back(type, bytes.subspan(RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0)));
        bytes = bytes.subspan(std::min<std::size_t>(RTA_ALIGN(header.rta_len), bytes.size()));
    }
    return attributes;
}

std::optional<Bytes> Attributes::find(std::uint16_t type) const
{
    for (const auto& [entry_type, value] : entries_) {
        if (entry_type == type) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace halvane::engine::netlink
