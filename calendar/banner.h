// The banner line printed when velmora ends, and its integrity check at start.
#pragma once

#include <cstdint>
#include <string_view>

const char* bannerLine();
uint32_t bannerChecksum(std::string_view text);
// False when the banner text in the program no longer matches its checksum.
bool bannerIntact();
