#include "tools/paginex/store_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dosfs.h"
#include "store/diary/store_format.h"
#include "store/store_lock.h"

namespace {

constexpr std::size_t kIndexChunk = 1 << 20;
constexpr int kLockStepMs = 10;

}  // namespace

bool isRegularFile(std::string_view name) {
    struct stat st {};
    return stat(hostPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int readIndexKeys(int index, const std::function<void(std::string_view, int64_t)>& take) {
    auto chunk = std::make_unique<char[]>(kIndexChunk);
    // A line longer than a key is no key: only one byte beyond the key's length is kept.
    char line[kPageKeyLength + 2];
    std::size_t length = 0;
    int64_t number = 0;
    auto endLine = [&]() {
        if (length > 0 && length <= kPageKeyLength + 1 && line[length - 1] == '\r') --length;
        if (length == kPageKeyLength) take(std::string_view(line, length), number);
        ++number;
        length = 0;
    };
    for (int64_t offset = 0;;) {
        int64_t count = readAt(index, offset, reinterpret_cast<uint8_t*>(chunk.get()),
                               static_cast<int64_t>(kIndexChunk));
        if (count < 0) return -1;
        if (count == 0) break;
        offset += count;
        for (const char *at = chunk.get(), *end = at + count; at < end;) {
            const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* to = stop ? stop : end;
            for (; at < to && length < sizeof line; ++at) line[length++] = *at;
            at = to;
            if (stop) {
                endLine();
                ++at;
            }
        }
    }
    if (length > 0) endLine();
    return 0;
}

StoreLock::StoreLock(std::string_view directory) {
    fd_ = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
}

void StoreLock::share() {
    if (fd_ < 0 || held_ || givenUp_) return;
    for (int waited = 0;; waited += kLockStepMs) {
        if (flock(fd_, LOCK_SH | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= storeLockWaitMs()) break;
        usleep(kLockStepMs * 1000);
    }
    givenUp_ = true;
}

void StoreLock::release() {
    if (!held_) return;
    flock(fd_, LOCK_UN);
    held_ = false;
}

int64_t readAt(int fd, int64_t offset, uint8_t* data, int64_t size) {
    int64_t count = 0;
    while (count < size) {
        ssize_t n = pread(fd, data + count, static_cast<std::size_t>(size - count),
                          static_cast<off_t>(offset + count));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        count += n;
    }
    return count;
}
