// Loading and saving the whole book. A save applies the visit's own changes to the book
// as it is on disk then, through a new file that replaces the old one only when every
// byte reached the disk, so a failure never loses the book and a second program's
// entries are never lost.
#include <cstdio>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/ask_retry.h"
#include "screen/dialogs.h"
#include "store/book/book_store.h"
#include "store/book/entry_identity.h"
#include "store/store_lock.h"

namespace {

constexpr std::string_view kDataDir = "ARKIV";

void startAttempt() {
    errorState.hardError = 0;
    errorState.errorNumber = 0;
    errorState.failedFile = std::string(kAddressFileName);
}

// 1 opened, 0 absent (an empty book), -1 failed. The file layer opens only a regular
// file and never waits: a directory, pipe or device in the book's place is refused.
int openForLoad(DosFile& file) {
    addressBookState.book.freeBytes = diskFreeBytes();
    if (addressBookState.book.freeBytes == -1 || errorState.hardError) return -1;
    if (file.open(kAddressFileName, FileMode::readBinary) == 0) return 1;
    errorState.errorNumber = static_cast<int16_t>(lastDosError());
    if (errorState.errorNumber == kDosFileNotFound && !errorState.hardError) {
        errorState.errorNumber = 0;
        return 0;
    }
    return -1;
}

// What one reading of the open file gave.
enum class LoadEnd { whole, outOfMemory, readFailed };

LoadEnd readRecords(DosFile& file) {
    long loaded = 0;
    for (;;) {
        if (loaded >= kMaxLoadedRecords) {
            // Full: more to come is what memory running out would have left unread.
            AddressRecord more;
            int got = readRecord(file, more);
            if (got < 0) return LoadEnd::readFailed;
            if (got > 0) addressBookState.book.partial = true;
            return got > 0 ? LoadEnd::outOfMemory : LoadEnd::whole;
        }
        RecordBlock block = allocateRecord();
        if (!block.record) {
            int64_t size = file.size();
            if (size < 0 || size / static_cast<int64_t>(kRecordSize) > loaded)
                addressBookState.book.partial = true;
            return LoadEnd::outOfMemory;
        }
        int got = readRecord(file, *block.record);
        if (got < 0) return LoadEnd::readFailed;
        if (got == 0) return LoadEnd::whole;
        addressBookState.book.loaded.push_back(*block.record);
        insertFirst(std::move(block));
        ++loaded;
    }
}

// Every entry with its identity, the same in the snapshot and in the book (which holds
// the snapshot's records in reverse order), so that an edit keeps it.
void nameLoadedEntries() {
    std::vector<AddressRecord>& loaded = addressBookState.book.loaded;
    giveIdentities(loaded);
    const int count = addressBookState.book.count;
    if (loaded.size() != static_cast<std::size_t>(count)) return;
    for (int p = 1; p <= count; ++p)
        recordAt(p).next = loaded[static_cast<std::size_t>(count - p)].next;
}

void emptyBook() {
    while (addressBookState.book.count > 0) removeRecord(1);
    addressBookState.book.loaded.clear();
}

// One attempt: 0 saved, -1 failed with ErrorState telling why. Once the new book is in
// place only the directory sync is repeated: merging again would add the entries twice.
int trySaveBook(const std::vector<AddressRecord>& final, BookSaveResult& result) {
    startAttempt();
    if (probeDataDir() != 0) return -1;
    int dosError = 0;
    if (result.replaced) {
        if (syncBookDirectory() == 0) return 0;
        dosError = lastDosError();
    } else {
        result = saveVisitChanges(addressBookState.book.loaded, final);
        if (result.status == 0) return 0;
        if (result.busy) {
            errorState.storeBusy = true;
            return -1;
        }
        dosError = result.dosError;
    }
    // A hardware failure keeps its own report.
    if (!errorState.hardError) errorState.errorNumber = static_cast<int16_t>(dosError);
    return -1;
}

}  // namespace

void loadBook() {
    addressBookState.book.modified = false;
    addressBookState.book.partial = false;
    emptyBook();
    DosFile file;
    DirLock lock;
    for (;;) {
        startAttempt();
        lockStore(lock, kDataDir, false);
        int opened = openForLoad(file);
        if (opened != 1) {
            lock.unlock();
            if (opened == 0) return;
            if (askRetry()) continue;
            addressBookState.book.partial = true;
            return;
        }
        const LoadEnd end = readRecords(file);
        file.close();
        lock.unlock();
        if (end != LoadEnd::readFailed) {
            clearErrorState();
            if (end == LoadEnd::outOfMemory) showMessage("Errore!", "memoria insufficiente...", "");
            break;
        }
        // A failed read is no end of the file: said, and for a hardware error retried.
        if (!errorState.hardError) errorState.errorNumber = kDosReadError;
        if (askRetry()) {
            emptyBook();
            continue;
        }
        addressBookState.book.partial = true;
        break;
    }
    nameLoadedEntries();
    sortBook();
}

void saveBook() {
    std::vector<AddressRecord> final;
    final.reserve(static_cast<std::size_t>(addressBookState.book.count));
    for (int p = 1; p <= addressBookState.book.count; ++p) final.push_back(recordAt(p));
    BookSaveResult result;
    while (trySaveBook(final, result) != 0)
        if (!askRetry()) return;
    if (result.written && result.diskChanged)
        showMessage(kMergedBookLines[0], kMergedBookLines[1], kMergedBookLines[2]);
}
