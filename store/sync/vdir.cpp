#include "store/sync/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/file_fault.h"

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

// A new file of the run's own at a temporary name in the folder: a reader of the folder
// never sees a half written item (the leading dot keeps it out of every listing). Never a
// name that stands already: a file there may be another program's, left by a put back that
// failed. The name, or "" (errno set); fd open for writing.
std::string createTemp(const std::string& folder, const std::string& name, int& fd) {
    const std::string stem = join(folder, "." + name + "." + std::to_string(getpid()));
    for (int n = 0; n < 100; ++n) {
        std::string temp = stem + (n ? "-" + std::to_string(n) : "") + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return temp;
        if (errno != EEXIST) return {};
    }
    return {};
}

// The bytes in a new temporary file: its name, or "" (nothing left behind).
std::string writeTemp(const std::string& folder, const std::string& name, std::string_view bytes,
                      bool sync) {
    int fd = -1;
    const std::string temp = createTemp(folder, name, fd);
    if (temp.empty()) return {};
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
        return {};
    }
    return temp;
}

// A file system that cannot exchange two names or refuse to replace one (EINVAL), or a
// kernel without the call.
bool noAtomicRename(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

int readPath(const std::string& path, std::string& bytes, Tag& tag, std::size_t maxBytes) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

// The file at path is the item as it was read: its tag, and its bytes when they are known
// (a rewrite in place within one tick of the clock keeps size and time).
bool isExpected(const std::string& path, const Tag& expected,
                const std::optional<uint64_t>& content) {
    const Tag now = tagOf(path);
    if (!(now == expected)) return false;
    if (!content || !now.exists()) return true;
    std::string bytes;
    Tag read;
    return readPath(path, bytes, read, 16u << 20) == 0 && read == expected &&
           contentDigest(bytes) == *content;
}

// A rename (flags: renameat2's, 0 for a plain one) or a hard link in the folder, each a call
// a watcher is told of and a fault can meet: 0, or -1 with errno set.
int renameIn(const std::string& from, const std::string& to, unsigned flags) {
    noteFileCall(FileCall{FileOp::rename, from, to, -1, nullptr, 0});
    if (int e = injectedFault(FileOp::rename, from)) {
        errno = e;
        return -1;
    }
    return flags ? renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags)
                 : std::rename(from.c_str(), to.c_str());
}
int linkIn(const std::string& from, const std::string& to) {
    noteFileCall(FileCall{FileOp::rename, from, to, -1, nullptr, 0});
    if (int e = injectedFault(FileOp::rename, from)) {
        errno = e;
        return -1;
    }
    return link(from.c_str(), to.c_str());
}

// The file at from put at to only where no file stands: 0, 1 when one stands there, -1
// when it cannot be (from then stays).
int placeWhereNoneStands(const std::string& from, const std::string& to) {
    if (renameIn(from, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return 1;
    if (!noAtomicRename(errno)) return -1;
    // A hard link is made only where no name stands, too; without links, a plain rename.
    if (linkIn(from, to) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return 1;
    return renameIn(from, to, 0) == 0 ? 0 : -1;
}

// The temporary file in the item's place, when the item is still the one expected.
WriteResult putInPlace(const std::string& folder, const std::string& name, const std::string& temp,
                       const Tag& expected, const std::optional<uint64_t>& content, Tag& tag) {
    const std::string path = join(folder, name);
    const Tag ours = tagOf(temp);  // a rename keeps it: what the state is told
    // Only our own file goes: one another program put at the item's name while ours stood
    // there is at the temporary name after a swap back, and stays.
    auto drop = [&](WriteResult result) {
        if (tagOf(temp) == ours) unlink(temp.c_str());
        return result;
    };
    if (!isExpected(path, expected, content)) return drop(WriteResult::changedMeanwhile);
    if (!expected.exists()) {
        // Only where no file stands: one that appeared since the look above stays.
        const int placed = placeWhereNoneStands(temp, path);
        if (placed != 0)
            return drop(placed > 0 ? WriteResult::changedMeanwhile : WriteResult::failed);
    } else if (renameIn(temp, path, RENAME_EXCHANGE) == 0) {
        // The old file now stands at the temporary name, where no other writer looks: a
        // change made to it up to the exchange is seen, and it is put back.
        if (!isExpected(temp, expected, content)) {
            if (renameIn(temp, path, RENAME_EXCHANGE) != 0)
                return WriteResult::failed;  // theirs stays at the temporary name, not lost
            return drop(WriteResult::changedMeanwhile);
        }
        unlink(temp.c_str());
    } else {
        if (errno == ENOENT) return drop(WriteResult::changedMeanwhile);  // removed meanwhile
        if (!noAtomicRename(errno) || renameIn(temp, path, 0) != 0)
            return drop(WriteResult::failed);
    }
    tag = ours;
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
    if (requests.empty()) return;                     // nothing for the disk to flush
    std::vector<std::string> temps(requests.size());  // "": not staged
    for (std::size_t i = 0; i < requests.size(); ++i)
        temps[i] = writeTemp(folder, requests[i].name, requests[i].bytes, false);
    // Every new file on the device before any of them replaces an item.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0) close(fd);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        WriteRequest& r = requests[i];
        const std::string& temp = temps[i];
        if (temp.empty()) {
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
        r.result = putInPlace(folder, r.name, temp, r.expected, r.content, r.tag);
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
    int failed = 0;
    for (;;) {
        // Only readdir's own errno tells a failed listing: one left by a file that went
        // between the listing and its stat is no failure of the folder.
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            failed = errno;
            break;
        }
        std::string_view name = entry->d_name;
        if (name.empty() || name[0] == '.' || !endsWith(name, extension)) continue;
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        items.push_back({std::string(name), tagOfStat(st)});
    }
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
    return readPath(join(folder, name), bytes, tag, maxBytes);
}

uint64_t contentDigest(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

WriteResult writeItem(const std::string& folder, const std::string& name, std::string_view bytes,
                      const Tag& expected, Tag& tag, std::optional<uint64_t> content) {
    const std::string temp = writeTemp(folder, name, bytes, true);
    if (temp.empty()) return WriteResult::failed;
    const WriteResult result = putInPlace(folder, name, temp, expected, content, tag);
    if (result == WriteResult::written && syncFolder(folder) != 0) return WriteResult::failed;
    return result;
}

WriteResult removeItem(const std::string& folder, const std::string& name, const Tag& expected,
                       std::optional<uint64_t> content) {
    const std::string path = join(folder, name);
    if (!tagOf(path).exists()) return WriteResult::written;
    if (!isExpected(path, expected, content)) return WriteResult::changedMeanwhile;
    // Moved aside in one step, over an empty file of the run's own, then checked where no
    // other writer looks.
    if (injectedFault(FileOp::remove, path) != 0) return WriteResult::failed;
    const std::string aside = writeTemp(folder, name, {}, false);
    if (aside.empty()) return WriteResult::failed;
    if (renameIn(path, aside, 0) != 0) {
        const int error = errno;
        unlink(aside.c_str());
        return error == ENOENT ? WriteResult::written : WriteResult::failed;
    }
    if (!isExpected(aside, expected, content)) {
        // Put back, never over a file that appeared since (that one is newer still). What
        // cannot be put back stays at the temporary name: another program's file is never
        // deleted.
        return placeWhereNoneStands(aside, path) < 0 ? WriteResult::failed
                                                     : WriteResult::changedMeanwhile;
    }
    if (unlink(aside.c_str()) != 0) return WriteResult::failed;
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
