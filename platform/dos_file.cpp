/*
 * Runs DOS-style file calls over a C stream, which is either a host file or, for a printer name
 * opened for writing, a pipe to the lp spooler or whatever the printer hooks supply. open() drops
 * the previous stream and sets the name, writing and printer flags that later calls use to
 * classify their failures. Reads and writes check for an open stream, ask injectedFault() whether
 * to fail, and only then touch the stream. Failures leave through failFromHost(), so -1 comes with
 * a DOS error number. After close() the stream is null and further reads or writes fail with
 * EBADF.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_fault.h"

namespace {

// Where a read or write of the file starts, for a fault bound to an offset.
int64_t startOf(void* file) {
    return static_cast<DosFile*>(file)->position();
}

// Walks PATH as a shell does, where an empty entry means the current directory: "/a::/b" tries /a,
// then ".", then /b.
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
    // popen() only starts a shell and succeeds even when the command does not exist, so a missing
    // lp has to be found beforehand.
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

// fdopen() neither creates nor truncates a file, so these flags do that work and must agree with
// modeString() for each mode.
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
    int fd = ::open(path.c_str(), openFlags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer: not a missing device.
        struct stat st {};
        // Left as ENXIO, this would reach the critical-error hook as a drive not ready; EACCES
        // becomes a plain error 5.
        if (errno == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode) &&
            !S_ISBLK(st.st_mode))
            errno = EACCES;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // close() may overwrite errno, so the cause is kept across it.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (needsRegularFile(mode) && !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return -1;
    }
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

int DosFile::open(std::string_view name, FileMode mode) {
    close();
    name_ = std::string(name);
    writing_ = writes(mode);
    // A printer name opened for reading is treated as an ordinary path. The flag is set before the
    // fault check so that an injected failure is already reported as the device's.
    printer_ = writing_ && isPrinterName(name);
    if (int e = injectedFault(FileOp::open, name)) return failFromHost(e, writing_, printer_);
    if (printer_) {
        file_ = printerHooks().open ? printerHooks().open() : spoolerOpen();
        if (!file_) return failFromHost(ENXIO, true, true);
    } else {
        std::string path = hostPath(name);
        int fd = openWithoutBlocking(path, mode);
        if (fd < 0) return failFromHost(pathErrno(path, errno), writing_);
        file_ = fdopen(fd, modeString(mode));
        if (!file_) {
            // The descriptor belongs to the stream only once fdopen() succeeds; until then it must
            // be closed here.
            int e = errno;
            ::close(fd);
            return failFromHost(e, writing_);
        }
    }
    setLastDosError(0);
    return 0;
}

// Call it right after open(): setvbuf() is defined only before the first read or write on the
// stream. A size of 0 is raised to 1.
int DosFile::setBuffer(std::size_t size) {
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::buffer, name_)) return failFromHost(e, false);
    // A buffer of our own: given none, the C library ignores the size.
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique<char[]>(size ? size : 1);
    } catch (const std::bad_alloc&) {
        return failFromHost(ENOMEM, false);
    }
    if (std::setvbuf(file_, buffer.get(), _IOFBF, size ? size : 1) != 0)
        return failFromHost(ENOMEM, false);
    // The old buffer is freed by this assignment, so it must come after the stream has switched to
    // the new one.
    buffer_ = std::move(buffer);
    return 0;
}

int DosFile::getByte() {
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::read, name_, 1, startOf, this)) return failFromHost(e, false);
    int c = std::fgetc(file_);
    if (c == EOF) {
        // A stream error that left errno at 0 counts as EIO, which is a hardware failure and so
        // reaches the hook.
        if (std::ferror(file_)) return failFromHost(errno ? errno : EIO, false);
        // End of file also returns -1; a last DOS error of 0 is what tells it from a failure.
        setLastDosError(0);
        return -1;
    }
    return c;
}

// Tells a watcher of the file calls what a write is about to change.
void DosFile::noteWrite(const void* data, std::size_t size) {
    if (fileCallsWatched())
        noteFileCall(FileCall{FileOp::write, name_, {}, position(), data, size});
}

int DosFile::putByte(int byte) {
    if (!file_) return failFromHost(EBADF, true);
    // Narrowed just as fputc() does it: 0x141 is both announced and written as 0x41.
    const char c = static_cast<char>(byte);
    noteWrite(&c, 1);
    if (int e = injectedFault(FileOp::write, name_, 1, startOf, this))
        return failFromHost(e, true, printer_);
    if (std::fputc(byte, file_) == EOF) return failFromHost(errno ? errno : EIO, true, printer_);
    return 0;
}

long DosFile::read(void* data, std::size_t size) {
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::read, name_, size, startOf, this))
        return failFromHost(e, false);
    size_t n = std::fread(data, 1, size, file_);
    // A short count without a stream error is the end of the file: asking for 100 bytes with 30
    // left gives 30, and the next call 0.
    if (n < size && std::ferror(file_)) return failFromHost(errno ? errno : EIO, false);
    return static_cast<long>(n);
}

long DosFile::readAt(int64_t offset, void* data, std::size_t size) {
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::seek, name_)) return failFromHost(e, false);
    if (offset < 0) return failFromHost(EINVAL, false);
    // A fault bound to an offset sees this read's own.
    struct At {
        int64_t offset;
    } at{offset};
    if (int e = injectedFault(
            FileOp::read, name_, size, [](void* c) { return static_cast<At*>(c)->offset; }, &at))
        return failFromHost(e, false);
    // Bytes still in the stream's buffer are the file's only once written out.
    if (writing_ && std::fflush(file_) != 0) return failFromHost(errno ? errno : EIO, false);
    std::size_t done = 0;
    auto* into = static_cast<char*>(data);
    // pread() leaves the stream's position alone and may return less than asked. For 50 bytes at
    // offset 100, a first return of 20 makes the next request 30 bytes at 120. Reaching the end
    // gives the shorter count.
    while (done < size) {
        ssize_t n = ::pread(fileno(file_), into + done, size - done,
                            static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failFromHost(errno ? errno : EIO, false);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

int DosFile::write(const void* data, std::size_t size) {
    if (!file_) return failFromHost(EBADF, true);
    noteWrite(data, size);
    if (int e = injectedFault(FileOp::write, name_, size, startOf, this))
        return failFromHost(e, true, printer_);
    // Success means the stream took the bytes, not that they reached the file; a full disk may
    // show only at a later flush(), sync() or close().
    if (std::fwrite(data, 1, size, file_) != size)
        return failFromHost(errno ? errno : EIO, true, printer_);
    return 0;
}

int DosFile::readLine(std::string& line) {
    line.clear();
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::read, name_)) return failFromHost(e, false);
    int c;
    // Tells an empty line from the end of the file, since both leave the string empty.
    // "ab\r\n\ncd" gives "ab", "" and "cd" with 1 each, then 0; a last line needs no newline.
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(file_)) return failFromHost(errno ? errno : EIO, false);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any ? 1 : 0;
}

int DosFile::seek(int64_t offset) {
    if (!file_) return failFromHost(EBADF, false);
    if (int e = injectedFault(FileOp::seek, name_)) return failFromHost(e, false);
    if (offset < 0) return failFromHost(EINVAL, false);
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return failFromHost(errno, false);
    return 0;
}

// Counts bytes still in the stream's buffer. It gives -1 without setting a DOS error when nothing
// is open or the stream cannot tell, as with a pipe.
int64_t DosFile::position() {
    if (!file_) return -1;
    return static_cast<int64_t>(ftello(file_));
}

int64_t DosFile::size() {
    if (!file_) return failFromHost(EBADF, false);
    // fstat() sees only what the system has: with 10 bytes in the file and 5 appended in the
    // buffer, it would report 10 instead of 15.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0) return failFromHost(errno, false);
    return static_cast<int64_t>(st.st_size);
}

int DosFile::identify(FileIdentity& identity) {
    if (!file_) return failFromHost(EBADF, false);
    // Buffered bytes written out later would change the size and times, and the same file would no
    // longer match its identity.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0) return failFromHost(errno, false);
    // The seconds are widened first so that the product is computed in 64 bits; 2 s and 5 ns give
    // 2000000005.
    auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<int64_t>(st.st_size);
    identity.modifiedNs = ns(st.st_mtim);
    identity.changedNs = ns(st.st_ctim);
    return 0;
}

int DosFile::truncate(int64_t size) {
    if (!file_) return failFromHost(EBADF, true);
    // Bytes left in the buffer would be written after the cut and could lengthen the file again.
    // The stream's position does not move: in update mode, cutting to 100 while at 300 makes the
    // next write land at 300, with zeros between.
    if (std::fflush(file_) != 0) return failFromHost(errno, true);
    noteFileCall(FileCall{FileOp::truncate, name_, {}, size, nullptr, 0});
    if (int e = injectedFault(FileOp::truncate, name_)) return failFromHost(e, true);
    if (ftruncate(fileno(file_), static_cast<off_t>(size)) != 0) return failFromHost(errno, true);
    return 0;
}

int DosFile::sync() {
    if (!file_) return failFromHost(EBADF, true);
    if (std::fflush(file_) != 0) return failFromHost(errno ? errno : EIO, true, printer_);
    // A pipe has no disk copy to force out, so handing the bytes over is all that can be done for
    // the printer.
    if (printer_) return 0;
    int e = injectedFault(FileOp::sync, name_);
    if (!e && fsync(fileno(file_)) != 0) e = errno;
    // An injected fault takes the place of fsync(), and either error passes as success when
    // syncNotSupported() accepts it.
    if (e && !syncNotSupported(e)) return failFromHost(e, true);
    return 0;
}

// Hands the buffered bytes to the system only; sync() is the call that also asks for them to reach
// the disk.
int DosFile::flush() {
    if (!file_) return failFromHost(EBADF, true);
    if (int e = injectedFault(FileOp::flush, name_)) return failFromHost(e, true, printer_);
    if (std::fflush(file_) != 0) return failFromHost(errno ? errno : EIO, true, printer_);
    return 0;
}

int DosFile::close() {
    if (!file_) return 0;
    FILE* f = file_;
    // Cleared before anything can fail, so that a second close() returns 0 and cannot close the
    // stream twice.
    file_ = nullptr;
    auto buffer = std::move(buffer_);  // outlives the fclose below
    // The fault is only noted here and reported further down, so the stream is closed and its
    // resources are freed even when the call is made to fail.
    int e = injectedFault(FileOp::close, name_);
    if (printer_) {
        int r = printerHooks().close ? printerHooks().close(f) : spoolerClose(f);
        if (e) return failFromHost(e, true, true);
        if (r != 0) return failFromHost(ENXIO, true, true);
        return 0;
    }
    // Must be read before fclose(), after which the stream no longer exists.
    bool hadError = std::ferror(f) != 0;
    // Otherwise an fclose() that fails without setting errno would be reported with the number of
    // some earlier call.
    errno = 0;
    int r = std::fclose(f);
    if (e) return failFromHost(e, writing_);
    if (hadError && writing_) {
        // The call that failed has reported it (and raised a hardware failure if it was
        // one): closing must not turn a full disk into a write fault.
        setLastDosError(kDosWriteError);
        return -1;
    }
    if (r != 0) return failFromHost(errno ? errno : EIO, writing_);
    return 0;
}
