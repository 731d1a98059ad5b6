// Another program that holds a directory's store lock until told to let go: a child
// process, so the lock is held exactly as a second velmora or a tool would hold it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

class LockHolder {
  public:
    LockHolder(const std::filesystem::path& directory, bool exclusive) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
            char ok = fd >= 0 && flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0 ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            char byte;
            while (read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 0;
        held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { letGo(); }
    bool held() const { return held_; }
    // Ends the holder and waits until its lock is gone.
    void letGo() {
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        held_ = false;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};
