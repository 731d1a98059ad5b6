#pragma once

#include <cstdint>

// Below this many free bytes nothing is written into ARKIV.
inline constexpr int32_t kMinimumFreeBytes = 4000;

// Free bytes of the file system holding ARKIV (the current directory when it is
// missing), at most 2147483647; -1 with errorNumber 15 when it cannot be asked.
int32_t diskFreeBytes();
// The capping arithmetic of the DOS free-space answer.
int32_t freeBytesFromClusters(uint32_t availableClusters, uint32_t sectorsPerCluster,
                              uint32_t bytesPerSector);
