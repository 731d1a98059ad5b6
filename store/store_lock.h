// The lock of the data directory that every store operation holds: exclusive to write,
// shared to read, for that one operation. How long an operation waits for another
// program's hold is a setting of the data core, so that nothing waits longer than asked.
#pragma once

#include <string_view>

#include "platform/dosfs.h"

// What a wait for the lock ended in.
enum class StoreLockResult {
    held,
    busy,        // another program held it for the whole wait: nothing may be written
    noDirectory  // the data directory is not there (or cannot be opened): nothing to share
};

inline constexpr int kDefaultStoreLockWaitMs = 10000;

// The wait for the lock in milliseconds: kDefaultStoreLockWaitMs, or what the environment's
// VELMORA_LOCK_WAIT gives (seconds, fractions allowed) at the first use, or what was set.
int storeLockWaitMs();
void setStoreLockWaitMs(int ms);

StoreLockResult lockStore(DirLock& lock, std::string_view directory, bool exclusive);
