// DOS names, files and errors on the host. Names such as "ARKIV\120ASD12.DAT" are the
// system's own; each component is looked up without regard to case. Host failures become
// DOS error numbers; hardware failures also go to the critical-error hook first, as the
// DOS critical-error interrupt would, and the call then fails with error 5.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// DOS error numbers used by the file layer.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosBadHandle = 6;
inline constexpr int kDosNoMemory = 8;
inline constexpr int kDosWriteError = 24;
inline constexpr int kDosReadError = 25;
inline constexpr int kDosFileExists = 35;

// Critical-error codes handed to the hook (low byte of DI).
inline constexpr int kCriticalWriteProtected = 0;
inline constexpr int kCriticalNotReady = 2;
inline constexpr int kCriticalWriteFault = 10;
inline constexpr int kCriticalReadFault = 11;
inline constexpr int kCriticalGeneralFailure = 12;
inline constexpr int kCurrentDrive = 2;  // reported as C:

// The hook gets AX (bit 7 of AH set: not a disk; AL: drive) and DI (low byte: code).
using CriticalErrorHook = void (*)(uint16_t ax, uint16_t di);
void setCriticalErrorHook(CriticalErrorHook hook);

// DOS error number of the last failed call of this layer (0 after success).
int lastDosError();
void setLastDosError(int number);

// Turns a host errno into a DOS error number; a hardware errno calls the hook and gives 5.
// device: the failing name is a character device (the printer).
int dosErrorFromHost(int hostErrno, bool writing, bool device = false);

// Host path for a DOS-style name (already in the host encoding): backslashes are
// separators, existing components match without regard to case.
std::string hostPath(std::string_view name);
bool isPrinterName(std::string_view name);  // "lpt1" in any case

bool fileExists(std::string_view name);
// The length of a file (stat, links followed): 0, or -1 with the DOS error (2: none).
int fileLength(std::string_view name, int64_t& length);
int makeDirectory(std::string_view name);  // 0, or -1
int deleteFile(std::string_view name);     // 0, or -1

// Flushes a directory's entries to the device (after a file in it was created or renamed).
int syncDirectory(std::string_view directory);

// Free bytes for the user on the file system holding the directory (64 bits), -1 on
// failure (DOS error set).
int64_t hostFreeBytes(std::string_view directory);

// What tells one state of a file from another: which file it is, its size and its
// modification and change times (nanoseconds since the epoch).
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool sameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator==(const FileIdentity&) const = default;
};

enum class FileMode {
    readText,        // "r"
    readBinary,      // "rb"
    writeText,       // "w": create or truncate
    writeBinary,     // "wb"
    appendText,      // "a"
    appendBinary,    // "ab"
    updateBinary,    // "r+b": no truncation
    createExclusive  // "wx": fails with 35 when the file exists
};

// A buffered file (also the printer "lpt1" when opened for writing). Every call returns
// 0 / a count on success and -1 on failure with lastDosError() set. Opening never blocks:
// for reading, updating or appending only a regular file opens (a directory, FIFO or
// device in its place fails with 5, "accesso negato"); a new file or an export target may
// also be a device.
class DosFile {
  public:
    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile() { close(); }

    int open(std::string_view name, FileMode mode);
    bool isOpen() const { return file_ != nullptr; }
    int setBuffer(std::size_t size);  // full buffering; may fail for lack of memory
    int getByte();                    // the byte, or -1 at the end or on error
    int putByte(int byte);
    long read(void* data, std::size_t size);  // bytes read (short at the end), -1 on error
    int write(const void* data, std::size_t size);
    int writeText(std::string_view text) { return write(text.data(), text.size()); }
    // One whole line without its CR LF or LF: 1, 0 at the end, -1 on error.
    int readLine(std::string& line);
    int seek(int64_t offset);
    int64_t position();  // where the next read or write starts, -1 when closed
    int64_t size();
    int identify(FileIdentity& identity);  // fstat of the open file
    int truncate(int64_t size);
    // Flushes the stream and then the file's data to the device (fsync).
    int sync();
    bool error() const { return file_ && std::ferror(file_); }
    int flush();
    int close();  // also reports a failed flush, or a printer that did not take the page
    FILE* handle() { return file_; }

  private:
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // the stream's own buffer, released after fclose
    std::string name_;
    bool printer_ = false;
    bool writing_ = false;
};

// An advisory lock on a directory (flock), held for one store operation.
class DirLock {
  public:
    DirLock() = default;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() { unlock(); }
    // 0, or -1: no such directory, or still held by another process after waitMs (a
    // stopped holder must not freeze the caller; callers go on without the lock).
    int lock(std::string_view directory, bool exclusive, int waitMs = 10000);
    void unlock();

  private:
    int fd_ = -1;
};

// Test seams: file faults, the printer and the free-space figure.
enum class FileOp { open, read, write, seek, flush, close, remove, mkdir, buffer, sync };
struct FileFault {
    FileOp op;
    std::string nameContains;  // case-insensitive; empty matches every name
    int hostErrno;             // e.g. EROFS, EACCES, EIO, ENOSPC, ENOMEM
    int skip = 0;              // matching calls that still succeed first
    int times = 1;             // failures, then the fault is spent; -1 for ever
    int64_t offset = -1;       // read/write: only a call covering this byte of the file
};
void injectFileFault(const FileFault& fault);
void clearFileFaults();

struct PrinterHooks {
    FILE* (*open)();      // nullptr: not ready
    int (*close)(FILE*);  // 0 when the page was taken
};
void setPrinterHooks(const PrinterHooks& hooks);  // {nullptr, nullptr}: the host spooler
using FreeSpaceHook = int64_t (*)();
void setFreeSpaceHook(FreeSpaceHook hook);  // nullptr: the host's figure
