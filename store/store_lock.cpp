/*
 * Settles how a store operation gets the data directory's lock and how long it waits. lockStore
 * first compares the directory with the one noted for a run in progress, and only otherwise asks
 * the DirLock. The wait and the noted directory are process-wide variables without a guard of
 * their own.
 */
#include "store/store_lock.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/dos_path.h"

namespace {

int gWaitMs = -1;      // not read yet
std::string gRunHeld;  // the directory a StoreRunLock holds, as the host resolves it

// Both sides of the comparison in lockStore pass through here, so two spellings of one directory
// match.
std::string resolved(std::string_view directory) {
    const std::string path = hostPath(directory);
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

int waitFromEnvironment() {
    const char* text = std::getenv("VELMORA_LOCK_WAIT");
    if (!text || !*text) return kDefaultStoreLockWaitMs;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    // The negated comparison also turns away NaN, which strtod accepts. The cap keeps the result
    // within an int; "0.25" gives 250.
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
    if (!gRunHeld.empty() && resolved(directory) == gRunHeld) return StoreLockResult::held;
    if (lock.lock(directory, exclusive, storeLockWaitMs()) == 0) return StoreLockResult::held;
    return lock.busy() ? StoreLockResult::busy : StoreLockResult::noDirectory;
}

StoreLockResult StoreRunLock::hold(std::string_view directory) {
    // Must come first: with this object's own run still noted, lockStore would answer held without
    // taking the lock.
    release();
    const StoreLockResult result = lockStore(lock_, directory, true);
    if (result == StoreLockResult::held) {
        held_ = true;
        gRunHeld = resolved(directory);
    }
    return result;
}

void StoreRunLock::release() {
    if (!held_) return;
    gRunHeld.clear();
    lock_.unlock();
    held_ = false;
}
