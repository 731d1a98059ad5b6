// Loading and saving the whole book. A save applies the visit's own changes to the book
// as it is on disk then, through a new file that replaces the old one only when every
// byte reached the disk, so a failure never loses the book and a second program's
// entries are never lost.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "addressbook/book_store.h"
#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/dialogs.h"

namespace {

constexpr std::string_view kDataDir = "ARKIV";

void startAttempt() {
    errorState.hardError = 0;
    errorState.errorNumber = 0;
    errorState.failedFile = std::string(kAddressFileName);
}

// 1 opened, 0 absent (an empty book), -1 failed.
int openForLoad(DosFile& file) {
    addressBook.freeBytes = diskFreeBytes();
    if (addressBook.freeBytes == -1 || errorState.hardError) return -1;
    if (file.open(kAddressFileName, FileMode::readBinary) == 0) {
        // The host opens a directory, which the system this book comes from refuses.
        struct stat st {};
        if (fstat(fileno(file.handle()), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
        file.close();
        errorState.errorNumber = kDosAccessDenied;
        return -1;
    }
    errorState.errorNumber = static_cast<int16_t>(lastDosError());
    if (errorState.errorNumber == kDosFileNotFound && !errorState.hardError) {
        errorState.errorNumber = 0;
        return 0;
    }
    return -1;
}

// One attempt: 0 saved, -1 failed with ErrorState telling why.
int trySaveBook(const std::vector<AddressRecord>& final, BookSaveResult& result) {
    startAttempt();
    if (probeDataDir() != 0) return -1;
    result = saveVisitChanges(addressBook.loaded, final);
    if (result.status == 0) return 0;
    // A hardware failure keeps its own report.
    if (!errorState.hardError) errorState.errorNumber = static_cast<int16_t>(result.dosError);
    return -1;
}

}  // namespace

void loadBook() {
    addressBook.modified = false;
    addressBook.partial = false;
    addressBook.loaded.clear();
    DosFile file;
    DirLock lock;
    for (;;) {
        startAttempt();
        lock.lock(kDataDir, false);
        int opened = openForLoad(file);
        if (opened == 1) break;
        lock.unlock();
        if (opened == 0) return;
        if (askRetry()) continue;
        addressBook.partial = true;
        return;
    }
    long loaded = 0;
    bool outOfMemory = false;
    for (;;) {
        if (loaded >= kMaxLoadedRecords) {
            // Full: more to come is what memory running out would have left unread.
            AddressRecord more;
            int got = readRecord(file, more);
            if (got != 0) {
                outOfMemory = true;
                addressBook.partial = true;
            }
            break;
        }
        RecordBlock block = allocateRecord();
        if (!block.record) {
            outOfMemory = true;
            break;
        }
        int got = readRecord(file, *block.record);
        if (got == 1) {
            addressBook.loaded.push_back(*block.record);
            insertFirst(std::move(block));
            ++loaded;
            continue;
        }
        if (got < 0) addressBook.partial = true;
        break;
    }
    if (outOfMemory) {
        long size = file.size();
        if (size < 0 || size / static_cast<long>(kRecordSize) > loaded) addressBook.partial = true;
    }
    file.close();
    lock.unlock();
    clearErrorState();
    if (outOfMemory) showMessage("Errore!", "memoria insufficiente...", "");
    sortBook();
}

void saveBook() {
    std::vector<AddressRecord> final;
    final.reserve(static_cast<std::size_t>(addressBook.count));
    for (int p = 1; p <= addressBook.count; ++p) final.push_back(recordAt(p));
    BookSaveResult result;
    while (trySaveBook(final, result) != 0)
        if (!askRetry()) return;
    if (result.written && result.diskChanged)
        showMessage(kMergedBookLines[0], kMergedBookLines[1], kMergedBookLines[2]);
}
