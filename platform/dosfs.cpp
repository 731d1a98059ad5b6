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

namespace {

CriticalErrorHook gHook = nullptr;
int gLastError = 0;
std::vector<FileFault> gFaults;
PrinterHooks gPrinter{nullptr, nullptr};
FreeSpaceHook gFreeSpace = nullptr;

bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (strncasecmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    return false;
}

// errno of an injected fault for this call, or 0.
int injected(FileOp op, std::string_view name) {
    for (auto it = gFaults.begin(); it != gFaults.end(); ++it) {
        if (it->op != op || !containsNoCase(name, it->nameContains)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        int err = it->hostErrno;
        if (it->times > 0 && --it->times == 0) gFaults.erase(it);
        return err;
    }
    return 0;
}

int fail(int hostErrno, bool writing, bool device = false) {
    gLastError = dosErrorFromHost(hostErrno, writing, device);
    errno = hostErrno;
    return -1;
}

bool parentExists(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st{};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        std::string full = (dir.empty() ? "." : dir) + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return true;
    }
    return false;
}

FILE* spoolerOpen() {
    if (!onPath("lp")) {
        errno = ENXIO;
        return nullptr;
    }
    // A spooler that stops reading must not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    return popen("lp -s >/dev/null 2>&1", "w");
}

int spoolerClose(FILE* f) {
    int status = pclose(f);
    return status == 0 ? 0 : -1;
}

const char* modeString(FileMode mode) {
    switch (mode) {
        case FileMode::readText: return "r";
        case FileMode::readBinary: return "rb";
        case FileMode::writeText: return "w";
        case FileMode::writeBinary: return "wb";
        case FileMode::appendText: return "a";
        case FileMode::appendBinary: return "ab";
        case FileMode::updateBinary: return "r+b";
        case FileMode::createExclusive: return "wx";
    }
    return "r";
}

bool writes(FileMode mode) { return mode != FileMode::readText && mode != FileMode::readBinary; }

}  // namespace

void setCriticalErrorHook(CriticalErrorHook hook) { gHook = hook; }
int lastDosError() { return gLastError; }
void setLastDosError(int number) { gLastError = number; }

int dosErrorFromHost(int hostErrno, bool writing, bool device) {
    int code = -1;
    switch (hostErrno) {
        case EROFS: code = kCriticalWriteProtected; break;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: code = kCriticalNotReady; break;
        case EIO: code = writing ? kCriticalWriteFault : kCriticalReadFault; break;
        default: break;
    }
    if (code >= 0) {
        if (gHook) {
            auto ax = static_cast<uint16_t>(device ? 0x8000 : kCurrentDrive);
            gHook(ax, static_cast<uint16_t>(code));
        }
        return kDosAccessDenied;
    }
    switch (hostErrno) {
        case ENOENT: return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return kDosPathNotFound;
        case EMFILE:
        case ENFILE: return kDosTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR: return kDosAccessDenied;
        case EBADF: return kDosBadHandle;
        case ENOMEM: return kDosNoMemory;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDosWriteError;
        case EEXIST: return kDosFileExists;
        default: return writing ? kDosWriteError : kDosReadError;
    }
}

std::string hostPath(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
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
        if (comp.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string found = comp;
        if (comp != "." && comp != "..") {
            struct stat st{};
            std::string exact = (out.empty() ? "" : (out == "/" ? "/" : out + "/")) + comp;
            if (lstat(exact.c_str(), &st) != 0) {
                if (DIR* d = opendir(dir.c_str())) {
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

bool isPrinterName(std::string_view name) {
    return name.size() == 4 && strncasecmp(name.data(), "lpt1", 4) == 0;
}

bool fileExists(std::string_view name) { return access(hostPath(name).c_str(), F_OK) == 0; }

int makeDirectory(std::string_view name) {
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
    struct statvfs st{};
    std::string path = hostPath(directory);
    if (statvfs(path.c_str(), &st) != 0 && statvfs(".", &st) != 0) {
        fail(errno, false);
        return -1;
    }
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int DosFile::open(std::string_view name, FileMode mode) {
    close();
    name_ = std::string(name);
    writing_ = writes(mode);
    printer_ = writing_ && isPrinterName(name);
    if (int e = injected(FileOp::open, name)) return fail(e, writing_, printer_);
    if (printer_) {
        file_ = gPrinter.open ? gPrinter.open() : spoolerOpen();
        if (!file_) return fail(ENXIO, true, true);
    } else {
        std::string path = hostPath(name);
        file_ = std::fopen(path.c_str(), modeString(mode));
        if (!file_) {
            int e = errno;
            if (e == ENOENT && !parentExists(path)) e = ENOTDIR;
            return fail(e, writing_);
        }
    }
    gLastError = 0;
    return 0;
}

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
    if (std::setvbuf(file_, buffer.get(), _IOFBF, size ? size : 1) != 0)
        return fail(ENOMEM, false);
    buffer_ = std::move(buffer);
    return 0;
}

int DosFile::getByte() {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::read, name_)) return fail(e, false);
    int c = std::fgetc(file_);
    if (c == EOF) {
        if (std::ferror(file_)) return fail(errno ? errno : EIO, false);
        gLastError = 0;
        return -1;
    }
    return c;
}

int DosFile::putByte(int byte) {
    if (!file_) return fail(EBADF, true);
    if (int e = injected(FileOp::write, name_)) return fail(e, true, printer_);
    if (std::fputc(byte, file_) == EOF) return fail(errno ? errno : EIO, true, printer_);
    return 0;
}

long DosFile::read(void* data, std::size_t size) {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::read, name_)) return fail(e, false);
    size_t n = std::fread(data, 1, size, file_);
    if (n < size && std::ferror(file_)) return fail(errno ? errno : EIO, false);
    return static_cast<long>(n);
}

int DosFile::write(const void* data, std::size_t size) {
    if (!file_) return fail(EBADF, true);
    if (int e = injected(FileOp::write, name_)) return fail(e, true, printer_);
    if (std::fwrite(data, 1, size, file_) != size) return fail(errno ? errno : EIO, true, printer_);
    return 0;
}

int DosFile::readLine(std::string& line) {
    line.clear();
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::read, name_)) return fail(e, false);
    int c;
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

int DosFile::seek(long offset) {
    if (!file_) return fail(EBADF, false);
    if (int e = injected(FileOp::seek, name_)) return fail(e, false);
    if (std::fseek(file_, offset, SEEK_SET) != 0) return fail(errno, false);
    return 0;
}

long DosFile::size() {
    if (!file_) return fail(EBADF, false);
    std::fflush(file_);
    struct stat st{};
    if (fstat(fileno(file_), &st) != 0) return fail(errno, false);
    return static_cast<long>(st.st_size);
}

int DosFile::truncate(long size) {
    if (!file_) return fail(EBADF, true);
    if (std::fflush(file_) != 0) return fail(errno, true);
    if (ftruncate(fileno(file_), size) != 0) return fail(errno, true);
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
    file_ = nullptr;
    auto buffer = std::move(buffer_);  // outlives the fclose below
    int e = injected(FileOp::close, name_);
    if (printer_) {
        int r = gPrinter.close ? gPrinter.close(f) : spoolerClose(f);
        if (e) return fail(e, true, true);
        if (r != 0) return fail(ENXIO, true, true);
        return 0;
    }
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
    unlock();
    fd_ = ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return -1;
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) break;
        usleep(kStepMs * 1000);
    }
    unlock();
    return -1;
}

void DirLock::unlock() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void injectFileFault(const FileFault& fault) { gFaults.push_back(fault); }
void clearFileFaults() { gFaults.clear(); }
void setPrinterHooks(const PrinterHooks& hooks) { gPrinter = hooks; }
void setFreeSpaceHook(FreeSpaceHook hook) { gFreeSpace = hook; }
