// The lock that keeps one store operation apart from another process's.
#pragma once

#include <string_view>

// An advisory lock on a directory (flock), held for one store operation.
class DirLock {
  public:
    DirLock() = default;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() { unlock(); }
    // 0, or -1: no such directory, or still held by another process after waitMs (a
    // stopped holder must not freeze the caller: busy() tells, and nothing is written).
    int lock(std::string_view directory, bool exclusive, int waitMs = 10000);
    void unlock();
    // Lets the lock go while keeping the directory open, and takes it again on that same
    // directory: for a run of short holds, each a single call. relock: as lock, -1 also
    // when nothing is open.
    void release();
    int relock(bool exclusive, int waitMs = 10000);
    bool isOpen() const { return fd_ >= 0; }
    bool busy() const { return busy_; }  // the last lock() failed because of another holder

  private:
    int fd_ = -1;
    bool busy_ = false;
};
