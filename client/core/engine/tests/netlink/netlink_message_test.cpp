/*
 * Builds netlink requests with Request, seals them into datagrams and reads them back through
 * split_messages and parse_payload<rtmsg>, the same path answers from the kernel take. Damaged
 * datagrams must be refused with EBADMSG: damage to a message's header length by split_messages,
 * and damage inside the payload by parse_payload after the split has succeeded.
 */
#include "netlink/netlink_message.hpp"

#include <sys/socket.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <vector>

namespace halvane::engine::netlink {
namespace {

// Owned copy of the sealed bytes, so a test can append another message or cut and overwrite bytes.
std::vector<std::byte> copy(Bytes bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A request with odd-sized attributes, read back the way answers are read: padding and lengths
// must agree with the kernel's layout.
TEST(NetlinkMessage, RequestReadsBackAsOneMessageWithItsAttributes)
{
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_dst_len = 32;
    Request request(RTM_NEWROUTE, NLM_F_CREATE, route);
    const std::uint8_t odd[3] = {1, 2, 3};
    // RTA_TABLE carries 3 bytes, so 1 byte of padding must follow it for RTA_OIF to be found at
    // its aligned place.
    request.add(RTA_DST, std::uint32_t{0x0100A8C0}).add_bytes(RTA_TABLE, std::as_bytes(std::span(odd))).add(RTA_OIF, 7u);

    const auto datagram = copy(request.seal(42, NLM_F_ACK));
    const auto messages = split_messages(datagram);

    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    const auto& message = messages->front();
    EXPECT_EQ(message.type, RTM_NEWROUTE);
    // NLM_F_REQUEST is expected though never passed; NLM_F_CREATE comes from the constructor and
    // NLM_F_ACK from seal.
    EXPECT_EQ(message.flags, NLM_F_REQUEST | NLM_F_CREATE | NLM_F_ACK);
    EXPECT_EQ(message.sequence, 42u);
    const auto parsed = parse_payload<rtmsg>(message.payload);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fixed.rtm_dst_len, 32);
    EXPECT_EQ(parsed->attributes.get<std::uint32_t>(RTA_DST), 0x0100A8C0u);
    EXPECT_EQ(parsed->attributes.find(RTA_TABLE)->size(), 3u);
    EXPECT_EQ(parsed->attributes.get<std::uint32_t>(RTA_TABLE), std::nullopt);  // wrong size is no value
    EXPECT_EQ(parsed->attributes.get<std::uint32_t>(RTA_OIF), 7u);
    EXPECT_EQ(parsed->attributes.find(RTA_GATEWAY), std::nullopt);
}

TEST(NetlinkMessage, SplitsADatagramOfSeveralMessages)
{
    rtmsg route{};
    Request first(RTM_NEWROUTE, 0, route);
    first.add(RTA_OIF, 1u);
    Request second(NLMSG_DONE, 0, 0);
    auto datagram = copy(first.seal(5, 0));
    const auto tail = copy(second.seal(5, 0));
    // Two whole messages back to back; split_messages must use the first header's length to find
    // the second.
    datagram.insert(datagram.end(), tail.begin(), tail.end());

    const auto messages = split_messages(datagram);

    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ((*messages)[0].type, RTM_NEWROUTE);
    EXPECT_EQ((*messages)[1].type, NLMSG_DONE);
}

// Each case damages a valid datagram; none may be read past its end.
struct Damage {
    const char* name;
    std::size_t keep;           // bytes of the datagram kept
    std::size_t offset;         // where a 16-bit length is overwritten
    std::uint16_t length;
    // False when split_messages must refuse the datagram; true when the split succeeds and
    // parse_payload must refuse the payload.
    bool in_attributes;
    friend void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }
};

class DamagedAnswer : public testing::TestWithParam<Damage> {};

TEST_P(DamagedAnswer, IsRefused)
{
    const auto& d = GetParam();
    rtmsg route{};
    Request request(RTM_NEWROUTE, 0, route);
    request.add(RTA_OIF, 1u);
    auto datagram = copy(request.seal(1, 0));
    datagram.resize(std::min(d.keep, datagram.size()));
    // Both length fields sit at offset 0 of their headers, nlmsg_len of the message and rta_len of
    // the attribute; an offset past a cut datagram leaves only the cut, as in HeaderCut, whose 10
    // bytes are less than a 16-byte header.
    if (d.offset + 2 <= datagram.size()) {
        std::memcpy(&datagram[d.offset], &d.length, sizeof(d.length));
    }

    const auto messages = split_messages(datagram);

    if (!d.in_attributes) {
        ASSERT_FALSE(messages);
        EXPECT_EQ(messages.error(), EBADMSG);
        return;
    }
    ASSERT_TRUE(messages);
    const auto parsed = parse_payload<rtmsg>(messages->front().payload);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), EBADMSG);
}

constexpr std::size_t header = NLMSG_HDRLEN;
// 16 bytes of message header plus rtmsg's 12, already aligned: the first attribute's header starts
// at byte 28.
constexpr std::size_t attribute = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg));

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAnswer,
    testing::Values(Damage{"HeaderCut", 10, 99, 0, false},
                    Damage{"MessageLongerThanDatagram", 99, 0, 200, false},
                    Damage{"MessageShorterThanItsHeader", 99, 0, 8, false},
                    Damage{"PayloadShorterThanFixedHeader", header + 4, 0, header + 4, true},
                    Damage{"AttributeLongerThanMessage", 99, attribute, 64, true},
                    Damage{"AttributeShorterThanItsHeader", 99, attribute, 2, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halvane::engine::netlink
