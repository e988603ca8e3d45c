#pragma once

#include "segment_merge.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fast_gateway {

// Turns what the device hands over with checksum and segmentation offloads on into packets the
// tunnel may carry: a large TCP packet is cut into segments of the size the header names, and a
// checksum the system left to us is completed. Each packet goes to `emit`.
class SegmentSplit {
public:
    using Emit = std::function<void(const std::uint8_t* packet, std::size_t length)>;

    void split(const DeviceHeader& header, const std::uint8_t* packet, std::size_t length, const Emit& emit);

private:
    std::vector<std::uint8_t> segment_;
};

}  // namespace fast_gateway
