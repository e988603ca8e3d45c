/*
 * Declares helpers that compress a string with gzip, zlib, brotli or zstd.
 */
#pragma once

#include <string>
#include <string_view>

namespace halvane::testing {

std::string gzip(std::string_view data);
std::string zlib_format(std::string_view data);
std::string brotli(std::string_view data);
std::string zstd(std::string_view data);

}  // namespace halvane::testing
