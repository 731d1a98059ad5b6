#pragma once

#include <cstdint>

// Below this many free bytes nothing is written into ARKIV.
inline constexpr int32_t kMinimumFreeBytes = 4000;

// Free bytes of the file system holding ARKIV (the current directory when it is
// missing), at most 2147483647; -1 with errorNumber 15 when it cannot be asked.
int32_t diskFreeBytes();
// Refuses a save the disk cannot take: 0, or -1 with error 23 ("spazio disco
// insufficiente") or the failure to ask set. adding: what the save leaves on the disk,
// refused below kMinimumFreeBytes or below what it adds (a damaged index naming a million
// records must not make a save fill the disk); scratch: what it needs only while it runs
// (its journal). A save that adds nothing needs only its scratch room.
int checkRoomForSave(int64_t adding, int64_t scratch);
// The capping arithmetic of the DOS free-space answer.
int32_t freeBytesFromClusters(uint32_t availableClusters, uint32_t sectorsPerCluster,
                              uint32_t bytesPerSector);
