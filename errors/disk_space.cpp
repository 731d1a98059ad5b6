#include "errors/disk_space.h"

#include <algorithm>

#include "errors/error_state.h"
#include "platform/dosfs.h"

namespace {
constexpr int64_t kMaxFree = 2147483647;
constexpr uint32_t kInvalidDrive = 0xFFFF;
}  // namespace

int32_t freeBytesFromClusters(uint32_t availableClusters, uint32_t sectorsPerCluster,
                              uint32_t bytesPerSector) {
    if (sectorsPerCluster == kInvalidDrive) return -1;
    // 64 bits, so that figures wider than DOS's 16 bits cannot wrap.
    uint64_t sectors = uint64_t{availableClusters} * sectorsPerCluster;
    if (bytesPerSector == 0) return 0;
    if (sectors > static_cast<uint64_t>(kMaxFree) / bytesPerSector) return kMaxFree;
    return static_cast<int32_t>(sectors * bytesPerSector);
}

// ARKIV's file system; hostFreeBytes falls back to the current directory's when ARKIV
// is missing.
int32_t diskFreeBytes() {
    int64_t bytes = hostFreeBytes("ARKIV");
    if (bytes < 0) {
        errorState.errorNumber = 15;
        return -1;
    }
    return static_cast<int32_t>(std::min(bytes, kMaxFree));
}

int checkRoomForSave(int64_t adding, int64_t scratch) {
    if (adding == 0 && scratch == 0) return 0;
    const int32_t freeBytes = diskFreeBytes();
    if (freeBytes == -1 || errorState.hardError) return -1;
    const bool fits = adding > 0 ? freeBytes >= kMinimumFreeBytes && freeBytes >= adding + scratch
                                 : freeBytes >= scratch;
    if (fits) return 0;
    errorState.errorNumber = 23;  // "spazio disco insufficiente"
    return -1;
}
