#pragma once

#include "adapter/adapter.hpp"

#include <boost/asio/io_context.hpp>

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvane::engine::test {

// A TCP connection that the system accepts on an address of the adapter while the test plays its
// far end by hand: the far end's segments are built here and written to the adapter, so a test
// decides exactly which bytes the system's TCP receives and how they are grouped.
class HandPlayedTcp {
public:
    static constexpr std::uint8_t kAck = 0x10;
    static constexpr std::uint8_t kPsh = 0x08;

    HandPlayedTcp(sockaddr_in local, sockaddr_in remote);
    ~HandPlayedTcp();
    HandPlayedTcp(const HandPlayedTcp&) = delete;
    HandPlayedTcp& operator=(const HandPlayedTcp&) = delete;

    // Listens on the local end, plays the far end's handshake through `adapter` and accepts; the
    // test fails when the system does not take the connection.
    void open(boost::asio::io_context& io, Adapter& adapter);

    // A segment of the far end with correct checksums that carries `payload` at `offset` bytes into
    // the data it sends.
    [[nodiscard]] std::vector<unsigned char> data(std::size_t offset, std::uint8_t flags,
                                                  const std::string& payload) const;

    // What the accepted end reads until `size` bytes came; a read that waits for more than a few
    // seconds fails the test and ends it early.
    std::string receive(std::size_t size);

private:
    sockaddr_in local_;
    sockaddr_in remote_;
    int listener_ = -1;
    int accepted_ = -1;
    std::uint32_t acknowledgement_ = 0;
};

}  // namespace halvane::engine::test
