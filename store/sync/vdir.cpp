#include "store/sync/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vdir {

namespace {

std::string join(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

Tag tagOfStat(const struct stat& st) {
    Tag t;
    t.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    t.size = st.st_size;
    t.inode = st.st_ino;
    return t;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string tempName(const std::string& folder, const std::string& name) {
    // A temporary name of its own in the folder: a reader of the folder never sees a half
    // written item (the leading dot keeps it out of every listing).
    return join(folder, "." + name + "." + std::to_string(getpid()) + ".tmp");
}

// The bytes in a new file: 0, or -1 (the file gone again).
int writeTemp(const std::string& temp, std::string_view bytes, bool sync) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && (!sync || fsync(fd) == 0);
    if (close(fd) != 0 || !ok) {
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}

// The temporary file in the item's place, when the item is still the one expected.
WriteResult putInPlace(const std::string& folder, const std::string& name, const std::string& temp,
                       const Tag& expected, Tag& tag) {
    if (!(tagOf(join(folder, name)) == expected)) {
        unlink(temp.c_str());
        return WriteResult::changedMeanwhile;
    }
    if (std::rename(temp.c_str(), join(folder, name).c_str()) != 0) {
        unlink(temp.c_str());
        return WriteResult::failed;
    }
    tag = tagOf(join(folder, name));
    return WriteResult::written;
}

}  // namespace

int syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = fsync(fd);
    close(fd);
    return result;
}

void writeItems(const std::string& folder, std::vector<WriteRequest>& requests) {
    std::vector<bool> staged(requests.size(), false);
    for (std::size_t i = 0; i < requests.size(); ++i)
        staged[i] = writeTemp(tempName(folder, requests[i].name), requests[i].bytes, false) == 0;
    // Every new file on the device before any of them replaces an item.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0) close(fd);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        WriteRequest& r = requests[i];
        const std::string temp = tempName(folder, r.name);
        if (!staged[i]) {
            r.result = WriteResult::failed;
            continue;
        }
        if (!flushed) {  // one by one, then
            int one = open(temp.c_str(), O_WRONLY | O_CLOEXEC);
            const bool synced = one >= 0 && fsync(one) == 0;
            if (one >= 0) close(one);
            if (!synced) {
                unlink(temp.c_str());
                r.result = WriteResult::failed;
                continue;
            }
        }
        r.result = putInPlace(folder, r.name, temp, r.expected, r.tag);
    }
    if (syncFolder(folder) != 0)
        for (WriteRequest& r : requests)
            if (r.result == WriteResult::written) r.result = WriteResult::failed;
}

Tag tagOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return tagOfStat(st);
}

int listItems(const std::string& folder, std::string_view extension, std::vector<Item>& items) {
    items.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    const int fd = dirfd(dir);
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name[0] == '.' || !endsWith(name, extension)) continue;
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        items.push_back({std::string(name), tagOfStat(st)});
        errno = 0;
    }
    const int failed = errno;
    closedir(dir);
    if (failed) {
        errno = failed;
        return -1;
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.name < b.name; });
    return 0;
}

int readItem(const std::string& folder, const std::string& name, std::string& bytes, Tag& tag,
             std::size_t maxBytes) {
    bytes.clear();
    int fd = open(join(folder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > maxBytes) {
        close(fd);
        return -1;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const bool whole = got == bytes.size();
    close(fd);
    if (!whole) return -1;
    tag = tagOfStat(st);
    return 0;
}

WriteResult writeItem(const std::string& folder, const std::string& name, std::string_view bytes,
                      const Tag& expected, Tag& tag) {
    const std::string temp = tempName(folder, name);
    if (writeTemp(temp, bytes, true) != 0) return WriteResult::failed;
    const WriteResult result = putInPlace(folder, name, temp, expected, tag);
    if (result == WriteResult::written && syncFolder(folder) != 0) return WriteResult::failed;
    return result;
}

WriteResult removeItem(const std::string& folder, const std::string& name, const Tag& expected) {
    const Tag now = tagOf(join(folder, name));
    if (!now.exists()) return WriteResult::written;
    if (!(now == expected)) return WriteResult::changedMeanwhile;
    if (unlink(join(folder, name).c_str()) != 0) return WriteResult::failed;
    return WriteResult::written;
}

std::string fileNameFor(std::string_view uid, std::string_view extension) {
    std::string out;
    for (char c : uid) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '@' || c == '.' ||
                           c == '+';
        out += plain ? c : '_';
    }
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out + std::string(extension);
}

}  // namespace vdir
