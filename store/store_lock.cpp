#include "store/store_lock.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

int gWaitMs = -1;  // not read yet

int waitFromEnvironment() {
    const char* text = std::getenv("VELMORA_LOCK_WAIT");
    if (!text || !*text) return kDefaultStoreLockWaitMs;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds >= 0) || seconds > 86400)
        return kDefaultStoreLockWaitMs;
    return static_cast<int>(std::lround(seconds * 1000));
}

}  // namespace

int storeLockWaitMs() {
    if (gWaitMs < 0) gWaitMs = waitFromEnvironment();
    return gWaitMs;
}

void setStoreLockWaitMs(int ms) {
    gWaitMs = ms < 0 ? 0 : ms;
}

StoreLockResult lockStore(DirLock& lock, std::string_view directory, bool exclusive) {
    if (lock.lock(directory, exclusive, storeLockWaitMs()) == 0) return StoreLockResult::held;
    return lock.busy() ? StoreLockResult::busy : StoreLockResult::noDirectory;
}
