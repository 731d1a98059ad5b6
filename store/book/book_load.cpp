#include "store/book/book_load.h"

#include <string>

#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/store_lock.h"

namespace {

// 1 opened, 0 absent (an empty book), -1 failed. The file layer opens only a regular
// file and never waits: a directory, pipe or device in the book's place is refused.
int openForRead(DosFile& file, BookRead& read, const BookFiles& files) {
    read.freeBytes = diskFreeBytes();
    if (read.freeBytes == -1 || errorState.hardError) return -1;
    if (file.open(files.book, FileMode::readBinary) == 0) return 1;
    errorState.errorNumber = static_cast<int16_t>(lastDosError());
    if (errorState.errorNumber == kDosFileNotFound && !errorState.hardError) {
        errorState.errorNumber = 0;
        return 0;
    }
    return -1;
}

}  // namespace

BookRead tryReadBook(std::size_t maxRecords, const BookFiles& files) {
    BookRead read;
    errorState.hardError = 0;
    errorState.errorNumber = 0;
    errorState.failedFile = std::string(files.book);
    DirLock lock;
    lockStore(lock, files.dataDir, false);
    DosFile file;
    read.status = openForRead(file, read, files);
    if (read.status != 1) return read;
    // The whole file in one read where memory allows (a book is small).
    if (int64_t size = file.size(); size > 0 && size <= int64_t{1} << 20)
        file.setBuffer(static_cast<std::size_t>(size));
    for (;;) {
        AddressRecord record;
        int got = readRecord(file, record);
        if (got < 0) {
            read.readFailed = true;
            break;
        }
        if (got == 0) break;
        if (read.records.size() >= maxRecords) {
            read.more = true;
            break;
        }
        read.records.push_back(record);
    }
    return read;
}
