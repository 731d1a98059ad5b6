#include "store/store_lock.h"

#include <cerrno>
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
    errno = 0;
    if (lock.lock(directory, exclusive, storeLockWaitMs()) == 0) return StoreLockResult::held;
    // The directory opened and the lock stayed taken; anything else is no directory to lock.
    bool taken = errno == EWOULDBLOCK || errno == EINTR;
    return taken ? StoreLockResult::busy : StoreLockResult::noDirectory;
}
