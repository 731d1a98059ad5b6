/*
 * Runs DOS-style file work on a POSIX host: names with backslashes in any case, DOS error numbers,
 * a critical-error hook and LPT1 as a printer pipe. A typical call first asks injected() for a
 * simulated fault, resolves the name with hostPath, then makes the host call. Failures mostly go
 * through fail(), which stores the DOS number, may run the hook, sets errno and returns -1. The
 * hooks, the fault list and the last error are globals shared by all files. A DosFile must be
 * opened before its other calls can work, while DirLock and syncDirectory act on directories by
 * name.
 */
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/data_dir.h"

namespace {

CriticalErrorHook gHook = nullptr;
// Not every success resets this: open and deleteFile do, write and seek do not. Look at a call's
// return value before trusting the number.
int gLastError = 0;
std::vector<FileFault> gFaults;
PrinterHooks gPrinter{nullptr, nullptr};
FreeSpaceHook gFreeSpace = nullptr;

// An empty needle matches, so a fault without a name applies to every file.
bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (strncasecmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    return false;
}

// errno of an injected fault for this call, or 0. A fault bound to an offset only meets
// a read or write covering that byte; at(): where the call starts, asked only then.
template <typename At>
int injected(FileOp op, std::string_view name, std::size_t length, At at) {
    // Faults are tried in the order they were added, and the first one that matches and is due
    // decides the result.
    for (auto it = gFaults.begin(); it != gFaults.end(); ++it) {
        if (it->op != op || !containsNoCase(name, it->nameContains)) continue;
        if (it->offset >= 0) {
            int64_t start = at();
            // A fault at offset 100 meets a 16-byte read starting at 96 (bytes 96 to 111) but not
            // one starting at 84 (bytes 84 to 99). An unknown position, -1, meets none.
            if (start < 0 || it->offset < start ||
                it->offset >= start + static_cast<int64_t>(length))
                continue;
        }
        // With skip at 2 the first two matching calls pass and the third fails. While it counts
        // down, later faults in the list still get their chance.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        int err = it->hostErrno;
        // The error was copied out first because erase destroys the entry. A fault with times at 0
        // or below is never used up and stays until clearFileFaults.
        if (it->times > 0 && --it->times == 0) gFaults.erase(it);
        return err;
    }
    return 0;
}

// For calls without a byte range: the start of -1 keeps faults bound to an offset from matching.
int injected(FileOp op, std::string_view name) {
    return injected(op, name, 0, [] { return int64_t{-1}; });
}

// errno is set last because the hook run by dosErrorFromHost may change it. The constant -1 lets
// callers write "return fail(...)".
int fail(int hostErrno, bool writing, bool device = false) {
    gLastError = dosErrorFromHost(hostErrno, writing, device);
    errno = hostErrno;
    return -1;
}

// The host reports ENOENT both for a missing file and for a missing directory above it; callers
// use this to tell them apart. A name without a slash lies in the current directory, which counts
// as present.
bool parentExists(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        // An empty entry between two colons stands for the current directory.
        std::string full = (dir.empty() ? "." : dir) + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// popen succeeds as soon as its shell starts, even when there is no lp to run, so the program is
// looked for beforehand.
FILE* spoolerOpen() {
    if (!onPath("lp")) {
        errno = ENXIO;
        return nullptr;
    }
    // A spooler that stops reading must not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    return popen("lp -s >/dev/null 2>&1", "w");
}

// pclose waits for the spooler and gives its exit status, so a refused job becomes known only
// here.
int spoolerClose(FILE* f) {
    int status = pclose(f);
    return status == 0 ? 0 : -1;
}

// The string goes to fdopen on a descriptor that is already open, so "w" truncates nothing here;
// openFlags has done that. Both tables must agree on read and write access for a mode.
const char* modeString(FileMode mode) {
    switch (mode) {
        case FileMode::readText:
            return "r";
        case FileMode::readBinary:
            return "rb";
        case FileMode::writeText:
            return "w";
        case FileMode::writeBinary:
            return "wb";
        case FileMode::appendText:
            return "a";
        case FileMode::appendBinary:
            return "ab";
        case FileMode::updateBinary:
            return "r+b";
        case FileMode::createExclusive:
            return "wx";
    }
    return "r";
}

bool writes(FileMode mode) {
    return mode != FileMode::readText && mode != FileMode::readBinary;
}

// Only a fresh file or an export target may be something other than a regular file (the
// printer aside): what is read, updated or appended to must hold data.
bool needsRegularFile(FileMode mode) {
    return mode != FileMode::writeText && mode != FileMode::writeBinary &&
           mode != FileMode::createExclusive;
}

// updateBinary has no O_CREAT, so a missing file is an error; createExclusive fails with EEXIST
// when the name is taken.
int openFlags(FileMode mode) {
    switch (mode) {
        case FileMode::readText:
        case FileMode::readBinary:
            return O_RDONLY;
        case FileMode::writeText:
        case FileMode::writeBinary:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case FileMode::appendText:
        case FileMode::appendBinary:
            return O_WRONLY | O_CREAT | O_APPEND;
        case FileMode::updateBinary:
            return O_RDWR;
        case FileMode::createExclusive:
            return O_WRONLY | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

// open(2) that cannot hang: a FIFO or a device in a file's place would block in open()
// or in every read. Refuses what is not a regular file where data is expected, then
// restores blocking I/O. -1 with errno set.
int openWithoutBlocking(const std::string& path, FileMode mode) {
    // O_CLOEXEC keeps the descriptor out of programs started later, such as the spooler.
    int fd = ::open(path.c_str(), openFlags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer: not a missing device.
        struct stat st {};
        // Left as ENXIO, this would reach the critical-error hook as a drive that is not ready;
        // EACCES gives a plain access-denied error.
        if (errno == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode) &&
            !S_ISBLK(st.st_mode))
            errno = EACCES;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // close may overwrite errno, so the cause is kept across it.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // The test looks at the opened descriptor, not the name, so it judges the very file that will
    // be used.
    if (needsRegularFile(mode) && !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return -1;
    }
    // O_NONBLOCK was wanted for the open alone; left on, a slow pipe or device would answer later
    // calls with EAGAIN instead of waiting.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace

// The hook runs inside the failing call, before gLastError takes the new number, so lastDosError()
// still gives the earlier one there. A null hook switches the notice off.
void setCriticalErrorHook(CriticalErrorHook hook) {
    gHook = hook;
}
int lastDosError() {
    return gLastError;
}
void setLastDosError(int number) {
    gLastError = number;
}

// Hardware-like failures are sorted out first, reported to the hook and returned as access denied.
// EIO on a write reaches the hook as kCriticalWriteFault, while ENOSPC bypasses it and returns
// kDosWriteError.
int dosErrorFromHost(int hostErrno, bool writing, bool device) {
    int code = -1;
    switch (hostErrno) {
        case EROFS:
            code = kCriticalWriteProtected;
            break;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            code = kCriticalNotReady;
            break;
        case EIO:
            code = writing ? kCriticalWriteFault : kCriticalReadFault;
            break;
        default:
            break;
    }
    if (code >= 0) {
        if (gHook) {
            // The top bit tells the hook that a device failed; otherwise the value is the current
            // drive.
            auto ax = static_cast<uint16_t>(device ? 0x8000 : kCurrentDrive);
            gHook(ax, static_cast<uint16_t>(code));
        }
        return kDosAccessDenied;
    }
    switch (hostErrno) {
        case ENOENT:
            return kDosFileNotFound;
        case ENOTDIR:
        // Callers turn ENOENT into ENOTDIR when the parent directory is missing, which is how
        // "path not found" arises here.
        case ENAMETOOLONG:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
            return kDosAccessDenied;  // a symlink loop reads like a directory
        case EBADF:
            return kDosBadHandle;
        case ENOMEM:
            return kDosNoMemory;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDosWriteError;
        case EEXIST:
            return kDosFileExists;
        default:
            return writing ? kDosWriteError : kDosReadError;
    }
}

// Resolves a name one component at a time: an exact match wins, then one differing only in case,
// else the component stays as typed so that a new file can be created under it.
std::string hostPath(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    // underDataRoot splits at slashes only, so the backslashes must be converted before it.
    s = underDataRoot(std::move(s));  // ARKIV may live elsewhere (VELMORA_DIR)
    std::string out;
    size_t i = 0;
    if (!s.empty() && s[0] == '/') {
        out = "/";
        i = 1;
    }
    // The test is <= so that an empty name or a trailing slash gives one last empty component,
    // which is skipped: "//a/" becomes "/a".
    while (i <= s.size()) {
        size_t slash = s.find('/', i);
        if (slash == std::string::npos) slash = s.size();
        std::string comp = s.substr(i, slash - i);
        i = slash + 1;
        if (comp.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string found = comp;
        if (comp != "." && comp != "..") {
            struct stat st {};
            std::string exact = (out.empty() ? "" : (out == "/" ? "/" : out + "/")) + comp;
            // lstat does not follow links, so a dangling symlink still counts as the exact name.
            if (lstat(exact.c_str(), &st) != 0) {
                if (DIR* d = opendir(dir.c_str())) {
                    // Among several names differing only in case, the first in directory order
                    // wins, and that order is not defined. A directory that cannot be opened
                    // leaves the component as typed.
                    while (dirent* e = readdir(d))
                        if (strcasecmp(e->d_name, comp.c_str()) == 0) {
                            found = e->d_name;
                            break;
                        }
                    closedir(d);
                }
            }
        }
        if (!out.empty() && out != "/") out += '/';
        out += found;
    }
    return out.empty() ? "." : out;
}

// Only the bare four letters count: "lpt1.txt" or a name with a directory is an ordinary file.
bool isPrinterName(std::string_view name) {
    return name.size() == 4 && strncasecmp(name.data(), "lpt1", 4) == 0;
}

bool fileExists(std::string_view name) {
    return access(hostPath(name).c_str(), F_OK) == 0;
}

int fileLength(std::string_view name, int64_t& length) {
    length = 0;
    struct stat st{};
    std::string path = hostPath(name);
    if (stat(path.c_str(), &st) != 0) {
        int e = errno;
        if (e == ENOENT && !parentExists(path)) e = ENOTDIR;
        return fail(e, false);
    }
    length = static_cast<int64_t>(st.st_size);
    gLastError = 0;
    return 0;
}

int makeDirectory(std::string_view name) {
    // The fault is checked before the host call, so a simulated failure leaves the disk unchanged.
    if (int e = injected(FileOp::mkdir, name)) return fail(e, true);
    if (mkdir(hostPath(name).c_str(), 0777) != 0)
        return fail(errno == ENOENT ? ENOTDIR : errno, true);  // only the path can be missing
    gLastError = 0;
    return 0;
}

int deleteFile(std::string_view name) {
    if (int e = injected(FileOp::remove, name)) return fail(e, true);
    std::string path = hostPath(name);
    if (unlink(path.c_str()) != 0) {
        int e = errno;
        if (e == ENOENT && !parentExists(path)) e = ENOTDIR;
        return fail(e, true);
    }
    gLastError = 0;
    return 0;
}

int64_t hostFreeBytes(std::string_view directory) {
    if (gFreeSpace) return gFreeSpace();
    struct statvfs st {};
    std::string path = hostPath(directory);
    // When the directory cannot be queried, for instance because it does not exist yet, the
    // current directory's file system answers instead.
    if (statvfs(path.c_str(), &st) != 0 && statvfs(".", &st) != 0) {
        fail(errno, false);
        return -1;
    }
    // f_bavail counts blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096 give
    // 4096000 bytes.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int DosFile::open(std::string_view name, FileMode mode) {
    // Must come before the fields below change, since close still needs the old name_, writing_
    // and printer_.
    close();
    name_ = std::string(name);
    writing_ = writes(mode);
    // LPT1 is the printer only when opened for writing; a read mode treats it as a file name.
    printer_ = writing_ && isPrinterName(name);
    if (int e = injected(FileOp::open, name)) return fail(e, writing_, printer_);
    if (printer_) {
        file_ = gPrinter.open ? gPrinter.open() : spoolerOpen();
        if (!file_) return fail(ENXIO, true, true);
    } else {
        std::string path = hostPath(name);
        int fd = openWithoutBlocking(path, mode);
        if (fd < 0) {
            int e = errno;
            if (e == ENOENT && !parentExists(path)) e = ENOTDIR;
            return fail(e, writing_);
        }
        // On success the stream owns fd and fclose will close it; on failure fd is still ours to
        // close.
        file_ = fdopen(fd, modeString(mode));
        if (!file_) {
            int e = errno;
            ::close(fd);
            return fail(e, writing_);
        }
    }
    gLastError = 0;
    return 0;
}

// The C library wants the buffer set before any other operation on the stream, so call this
// straight after open.
int DosFile::setBuffer(std::size_t size) {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::buffer, name_)) return fail(e, false);
    // A buffer of our own: given none, the C library ignores the size.
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique<char[]>(size ? size : 1);
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM, false);
    }
    if (std::setvbuf(file_, buffer.get(), _IOFBF, size ? size : 1) != 0) return fail(ENOMEM, false);
    // The stream keeps a bare pointer into this memory, so the object holds it until close.
    buffer_ = std::move(buffer);
    return 0;
}

// Returns -1 both at the end of the file and on failure; lastDosError() is 0 for the end.
int DosFile::getByte() {
    if (!file_) return fail(EBADF, false);
    // position() is wrapped in a lambda so that it is asked only when a fault bound to an offset
    // needs it.
    if (int e = injected(FileOp::read, name_, 1, [this] { return position(); }))
        return fail(e, false);
    int c = std::fgetc(file_);
    if (c == EOF) {
        if (std::ferror(file_)) return fail(errno ? errno : EIO, false);
        gLastError = 0;
        return -1;
    }
    return c;
}

// Success may mean only that the byte is in the stream's buffer; a full disk can show up later, at
// flush, sync or close.
int DosFile::putByte(int byte) {
    if (!file_) return fail(EBADF, true);
    if (int e = injected(FileOp::write, name_, 1, [this] { return position(); }))
        return fail(e, true, printer_);
    if (std::fputc(byte, file_) == EOF) return fail(errno ? errno : EIO, true, printer_);
    return 0;
}

// A count below size, down to 0, means the end of the file. An error returns -1 even if some bytes
// arrived before it.
long DosFile::read(void* data, std::size_t size) {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::read, name_, size, [this] { return position(); }))
        return fail(e, false);
    size_t n = std::fread(data, 1, size, file_);
    if (n < size && std::ferror(file_)) return fail(errno ? errno : EIO, false);
    return static_cast<long>(n);
}

int DosFile::write(const void* data, std::size_t size) {
    if (!file_) return fail(EBADF, true);
    if (int e = injected(FileOp::write, name_, size, [this] { return position(); }))
        return fail(e, true, printer_);
    if (std::fwrite(data, 1, size, file_) != size) return fail(errno ? errno : EIO, true, printer_);
    return 0;
}

// Returns 1 for a line, 0 at the end and -1 on failure. "ab\r\ncd" gives "ab", then "cd" although
// it has no line end, then 0.
int DosFile::readLine(std::string& line) {
    line.clear();
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::read, name_)) return fail(e, false);
    int c;
    // Tells an empty line, which returns 1, from the end of the file.
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(file_)) return fail(errno ? errno : EIO, false);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any ? 1 : 0;
}

int DosFile::seek(int64_t offset) {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::seek, name_)) return fail(e, false);
    if (offset < 0) return fail(EINVAL, false);
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return fail(errno, false);
    return 0;
}

int64_t DosFile::position() {
    if (!file_) return -1;
    return static_cast<int64_t>(ftello(file_));
}

int64_t DosFile::size() {
    if (!file_) return fail(EBADF, false);
    // Bytes still in the stream's buffer are unknown to fstat, so they are handed over first.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0) return fail(errno, false);
    return static_cast<int64_t>(st.st_size);
}

int DosFile::identify(FileIdentity& identity) {
    if (!file_) return fail(EBADF, false);
    std::fflush(file_);
    struct stat st{};
    if (fstat(fileno(file_), &st) != 0) return fail(errno, false);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<int64_t>(st.st_size);
    identity.modifiedNs = ns(st.st_mtim);
    identity.changedNs = ns(st.st_ctim);
    return 0;
}

int DosFile::truncate(int64_t size) {
    if (!file_) return fail(EBADF, true);
    // Buffered bytes written after the cut could make the file grow again, so they go out first.
    // The stream position does not move with the cut.
    if (std::fflush(file_) != 0) return fail(errno, true);
    if (ftruncate(fileno(file_), static_cast<off_t>(size)) != 0) return fail(errno, true);
    return 0;
}

int DosFile::sync() {
    if (!file_) return fail(EBADF, true);
    // fsync covers only what the kernel already has, so the stream's buffer must be emptied first.
    // The printer stops after this step, as a pipe cannot be synced.
    if (std::fflush(file_) != 0) return fail(errno ? errno : EIO, true, printer_);
    if (printer_) return 0;
    if (int e = injected(FileOp::sync, name_)) return fail(e, true);
    if (fsync(fileno(file_)) != 0) return fail(errno, true);
    return 0;
}

int DosFile::flush() {
    if (!file_) return fail(EBADF, true);
    if (int e = injected(FileOp::flush, name_)) return fail(e, true, printer_);
    if (std::fflush(file_) != 0) return fail(errno ? errno : EIO, true, printer_);
    return 0;
}

int DosFile::close() {
    if (!file_) return 0;
    FILE* f = file_;
    // Cleared first, so the object counts as closed whatever happens below, and a second close
    // returns 0.
    file_ = nullptr;
    auto buffer = std::move(buffer_);  // outlives the fclose below
    // A simulated fault is fetched here but reported only after the real close, so the stream is
    // still released.
    int e = injected(FileOp::close, name_);
    if (printer_) {
        int r = gPrinter.close ? gPrinter.close(f) : spoolerClose(f);
        if (e) return fail(e, true, true);
        if (r != 0) return fail(ENXIO, true, true);
        return 0;
    }
    // The error flag vanishes with the stream, so it is read before fclose.
    bool hadError = std::ferror(f) != 0;
    errno = 0;
    int r = std::fclose(f);
    if (e) return fail(e, writing_);
    if (hadError && writing_) {
        // The call that failed has reported it (and raised a hardware failure if it was
        // one): closing must not turn a full disk into a write fault.
        gLastError = kDosWriteError;
        return -1;
    }
    if (r != 0) return fail(errno ? errno : EIO, writing_);
    return 0;
}

int DirLock::lock(std::string_view directory, bool exclusive, int waitMs) {
    // One DirLock holds at most one lock; an earlier one is given up even if the new one fails.
    unlock();
    fd_ = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return -1;
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        // Only a lock held elsewhere or an interrupted call is tried again. With waitMs at 25
        // there are four tries, at about 0, 10, 20 and 30 ms; with 0 there is one.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) break;
        usleep(kStepMs * 1000);
    }
    unlock();
    return -1;
}

// Syncing a file need not make its directory entry durable; this does so for names created,
// renamed or removed in the directory.
int syncDirectory(std::string_view directory) {
    if (int e = injected(FileOp::sync, directory)) return fail(e, true);
    int fd = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno, true);
    int r = fsync(fd);
    int e = errno;
    ::close(fd);
    if (r != 0) return fail(e, true);
    gLastError = 0;
    return 0;
}

// Closing the descriptor drops the lock, and -1 makes a repeated call do nothing.
void DirLock::unlock() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void injectFileFault(const FileFault& fault) {
    gFaults.push_back(fault);
}
void clearFileFaults() {
    gFaults.clear();
}
// Set both hooks together and not while the printer is open: a stream from a custom open would
// otherwise end in pclose, which accepts only streams from popen.
void setPrinterHooks(const PrinterHooks& hooks) {
    gPrinter = hooks;
}
void setFreeSpaceHook(FreeSpaceHook hook) {
    gFreeSpace = hook;
}
