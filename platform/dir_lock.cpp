/*
 * Opens a directory and polls flock on its descriptor, trying at once and then every 10 ms until
 * the wait runs out.
 */
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"

int DirLock::lock(std::string_view directory, bool exclusive, int waitMs) {
    unlock();
    fd_ = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return relock(exclusive, waitMs);
}

int DirLock::relock(bool exclusive, int waitMs) {
    busy_ = false;
    if (fd_ < 0) return -1;
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= waitMs) {
            busy_ = true;
            break;
        }
        usleep(kStepMs * 1000);
    }
    // A failure here closes the directory too, so a later relock() gives -1 until lock() opens it
    // again; busy_ stays set for the caller to read.
    unlock();
    return -1;
}

void DirLock::release() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
}

void DirLock::unlock() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
