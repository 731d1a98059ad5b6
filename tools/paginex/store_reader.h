// paginex's side of the diary store: the store's files opened so that nothing can make
// them block, the index read into the selected pages, the records read under the store's
// shared lock. No screen code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "tools/paginex/page_order.h"

// A store file that exists and is a regular file (stat only: nothing is opened).
bool isRegularFile(std::string_view name);

// A store file open for reading, read by offset rather than through its stream.
struct SourceFile {
    DosFile file;
    // The file layer opens it without waiting (a FIFO in its place cannot block) and only
    // when it is a regular file: 0, or -1.
    int open(std::string_view name) { return file.open(name, FileMode::readBinary); }
    int fd() { return file.isOpen() ? fileno(file.handle()) : -1; }
};

// Calls take(key line, line number) for every line of the index (an open descriptor) that
// is a page key (12 characters), reading it in large chunks to its end; lines end in LF or
// CR LF and are counted from 0, a last line without its end included. 0, or -1 on a read
// error.
int readIndexKeys(int index, const std::function<void(std::string_view key, int64_t number)>& take);

// The store's shared lock on one handle of its directory, taken and released per read.
// A holder that never lets go is waited for once (10 s); after that paginex goes on
// without the lock, as velmora does.
class StoreLock {
  public:
    explicit StoreLock(std::string_view directory);
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();
    void share();
    void release();

  private:
    int fd_ = -1;
    bool held_ = false;
    bool givenUp_ = false;
};

// Reads size bytes at offset (64 bits), retrying short reads: the count read (short only at
// the end of the file), or -1 on a read error.
int64_t readAt(int fd, int64_t offset, uint8_t* data, int64_t size);
