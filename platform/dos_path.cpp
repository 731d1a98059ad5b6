/*
 * Turns DOS-style names into host paths and runs the host's directory calls on them, leaving
 * failures in the DOS error state. The calls resolve their names through hostPath, which settles
 * the case one component at a time. Those that change the disk first ask injectedFault, so a test
 * fault stops them before the host is touched. pathErrno tells a missing file from a missing
 * folder.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/data_dir.h"
#include "platform/dos_error.h"
#include "platform/file_fault.h"

namespace {

bool parentExists(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir whose name is name in another case, or "". The directory is read
// straight into a buffer on the stack: this runs for every name that is not there yet
// (the journal before each store operation, say).
std::string sameNameInOtherCase(const std::string& dir, const std::string& name) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    alignas(dirent64) char buffer[4096];
    std::string found;
    // getdents64 gives the bytes filled, 0 at the end and -1 on error, so both end the search;
    // records vary in length and are stepped by d_reclen.
    for (ssize_t n; found.empty() && (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
            at += e->d_reclen;
        }
    }
    ::close(fd);
    return found;
}

}  // namespace

// With ARKIV/120ASD12.DAT on disk, "arkiv\120asd12.dat" comes out in the disk's spelling, provided
// underDataRoot leaves it alone. A component found in no case keeps the caller's spelling, so a
// new file can be created under it.
std::string hostPath(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    s = underDataRoot(std::move(s));  // ARKIV may live elsewhere (VELMORA_DIR)
    std::string out;
    size_t i = 0;
    if (!s.empty() && s[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= s.size()) {
        size_t slash = s.find('/', i);
        if (slash == std::string::npos) slash = s.size();
        std::string comp = s.substr(i, slash - i);
        i = slash + 1;
        // Doubled and trailing slashes give empty components and vanish: "A//B/" becomes "A/B".
        if (comp.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string found = comp;
        if (comp != "." && comp != "..") {
            struct stat st {};
            std::string exact = (out.empty() ? "" : (out == "/" ? "/" : out + "/")) + comp;
            // The exact spelling wins and spares the directory scan; lstat lets a link with no
            // target count as present.
            if (lstat(exact.c_str(), &st) != 0) {
                if (std::string other = sameNameInOtherCase(dir, comp); !other.empty())
                    found = std::move(other);
            }
        }
        if (!out.empty() && out != "/") out += '/';
        out += found;
    }
    return out.empty() ? "." : out;
}

bool isPrinterName(std::string_view name) {
    return name.size() == 4 && strncasecmp(name.data(), "lpt1", 4) == 0;
}

int pathErrno(const std::string& path, int hostErrno) {
    return hostErrno == ENOENT && !parentExists(path) ? ENOTDIR : hostErrno;
}

bool fileExists(std::string_view name) {
    return access(hostPath(name).c_str(), F_OK) == 0;
}

int fileLength(std::string_view name, int64_t& length) {
    length = 0;
    struct stat st {};
    std::string path = hostPath(name);
    // errno is passed by value before pathErrno runs its own stat, which may overwrite it.
    if (stat(path.c_str(), &st) != 0) return failFromHost(pathErrno(path, errno), false);
    length = static_cast<int64_t>(st.st_size);
    setLastDosError(0);
    return 0;
}

int makeDirectory(std::string_view name) {
    if (int e = injectedFault(FileOp::mkdir, name)) return failFromHost(e, true);
    if (mkdir(hostPath(name).c_str(), 0777) != 0)  // only the path can be missing
        return failFromHost(errno == ENOENT ? ENOTDIR : errno, true);
    setLastDosError(0);
    return 0;
}

int deleteFile(std::string_view name) {
    if (int e = injectedFault(FileOp::remove, name)) return failFromHost(e, true);
    std::string path = hostPath(name);
    if (unlink(path.c_str()) != 0) return failFromHost(pathErrno(path, errno), true);
    setLastDosError(0);
    return 0;
}

bool syncNotSupported(int hostErrno) {
    return hostErrno == EINVAL || hostErrno == ENOTSUP;  // EOPNOTSUPP is ENOTSUP here
}

int syncDirectory(std::string_view directory) {
    int e = injectedFault(FileOp::sync, directory);
    // An injected errno is judged below like one from fsync, so EINVAL here also ends in success.
    if (!e) {
        int fd = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failFromHost(errno, true);
        // Kept before close, which may change errno.
        if (fsync(fd) != 0) e = errno;
        ::close(fd);
    }
    if (e && !syncNotSupported(e)) return failFromHost(e, true);
    setLastDosError(0);
    return 0;
}

int renameFile(std::string_view from, std::string_view to) {
    // Told here because injectedFault leaves renames out of what it reports to the watcher.
    noteFileCall(FileCall{FileOp::rename, from, to, -1, nullptr, 0});
    if (int e = injectedFault(FileOp::rename, from)) return failFromHost(e, true);
    // Resolving the target too makes "new.dat" replace an existing NEW.DAT instead of landing
    // beside it.
    const std::string source = hostPath(from), target = hostPath(to);
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return failFromHost(pathErrno(source, errno), true);
    setLastDosError(0);
    return 0;
}

int64_t hostFreeBytes(std::string_view directory) {
    if (FreeSpaceHook hook = freeSpaceHook()) return hook();
    struct statvfs st {};
    std::string path = hostPath(directory);
    // A directory that cannot be queried falls back to the current one; -1 comes only when both
    // fail.
    if (statvfs(path.c_str(), &st) != 0 && statvfs(".", &st) != 0) {
        failFromHost(errno, false);
        return -1;
    }
    // Widened before multiplying: 1,000,000 blocks of 4096 bytes are 4,096,000,000, beyond 32
    // signed bits.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}
