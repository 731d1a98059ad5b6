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

// The exclusive lock of the data directory held for a whole run of many operations (a
// sync run): while it is held, every lockStore of the same directory in this process is
// covered by it and takes nothing of its own (a second flock of the process on another
// handle would wait for the first).
class StoreRunLock {
  public:
    StoreRunLock() = default;
    StoreRunLock(const StoreRunLock&) = delete;
    StoreRunLock& operator=(const StoreRunLock&) = delete;
    ~StoreRunLock() { release(); }
    StoreLockResult hold(std::string_view directory);
    void release();

  private:
    DirLock lock_;
    bool held_ = false;
};
