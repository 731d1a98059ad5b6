// A DOS file on the host: buffered, with DOS error numbers for every failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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
    // read at an offset in one call, the stream's position left where it was (a later read
    // or write seeks first); as read otherwise.
    long readAt(int64_t offset, void* data, std::size_t size);
    int write(const void* data, std::size_t size);
    int writeText(std::string_view text) { return write(text.data(), text.size()); }
    // One whole line without its CR LF or LF: 1, 0 at the end, -1 on error.
    int readLine(std::string& line);
    int seek(int64_t offset);
    int64_t position();  // where the next read or write starts, -1 when closed
    int64_t size();
    int identify(FileIdentity& identity);  // fstat of the open file
    int truncate(int64_t size);
    // Flushes the stream and then the file's data to the device (fsync). A file system
    // that cannot sync (see syncNotSupported) is no failure: the data was written.
    int sync();
    bool error() const { return file_ && std::ferror(file_); }
    int flush();
    int close();  // also reports a failed flush, or a printer that did not take the page
    FILE* handle() { return file_; }

  private:
    void noteWrite(const void* data, std::size_t size);
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // the stream's own buffer, released after fclose
    std::string name_;
    bool printer_ = false;
    bool writing_ = false;
};
