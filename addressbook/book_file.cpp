// Loading and saving the whole book. A save applies the visit's own changes to the book
// as it is on disk then, through a new file that replaces the old one only when every
// byte reached the disk, so a failure never loses the book and a second program's
// entries are never lost.
#include <cstdio>
#include <string>
#include <utility>

#include "addressbook/address_book.h"
#include "addressbook/book.h"
#include "errors/error_state.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/ask_retry.h"
#include "screen/dialogs.h"
#include "store/book/book_load.h"
#include "store/book/book_store.h"
#include "store/book/entry_identity.h"

namespace {

void startAttempt() {
    errorState.hardError = 0;
    errorState.errorNumber = 0;
    errorState.failedFile = std::string(kAddressFileName);
}

// What building the book from one reading gave.
enum class LoadEnd { whole, outOfMemory, readFailed };

// Each record read gets its own block, as it came; a block refused ends the book there.
LoadEnd blocksOf(const BookRead& read, std::vector<RecordBlock>& blocks) {
    for (std::size_t taken = 0;; ++taken) {
        if (taken >= static_cast<std::size_t>(kMaxLoadedRecords)) {
            // Full: more to come is what memory running out would have left unread.
            if (read.readFailed) return LoadEnd::readFailed;
            if (read.more) addressBookState.book.partial = true;
            return read.more ? LoadEnd::outOfMemory : LoadEnd::whole;
        }
        RecordBlock block = allocateRecord();
        if (!block.record) {
            if (taken < read.records.size() || read.more) addressBookState.book.partial = true;
            return LoadEnd::outOfMemory;
        }
        if (taken == read.records.size())
            return read.readFailed ? LoadEnd::readFailed : LoadEnd::whole;
        *block.record = read.records[taken];
        addressBookState.book.loaded.push_back(*block.record);
        blocks.push_back(std::move(block));
    }
}

// The blocks go in front of one another as they come: the book holds the file reversed.
LoadEnd takeRecords(const BookRead& read) {
    std::vector<RecordBlock> blocks;
    blocks.reserve(read.records.size());
    const LoadEnd end = blocksOf(read, blocks);
    insertAllFirst(std::move(blocks));
    return end;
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
// One attempt: 0 saved, -1 failed with ErrorState telling why, 1 the entries it would
// remove or change could not be kept in the book history (nothing written).
int trySaveBook(const std::vector<AddressRecord>& final, BookSaveResult& result, bool keepRemoved) {
    startAttempt();
    if (probeDataDir() != 0) return -1;
    int dosError = 0;
    if (result.replaced) {
        if (syncBookDirectory() == 0) return 0;
        dosError = lastDosError();
    } else {
        result = saveVisitChanges(addressBookState.book.loaded, final, {}, keepRemoved);
        if (result.status == 0) return 0;
        if (result.historyUnwritable && result.noSpace) {
            errorState.errorNumber = 23;  // "spazio disco insufficiente"
            return -1;
        }
        if (result.historyUnwritable) return 1;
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
    for (;;) {
        BookRead read = tryReadBook(kMaxLoadedRecords);
        addressBookState.book.freeBytes = read.freeBytes;
        if (read.status != 1) {
            if (read.status == 0) return;
            if (askRetry()) continue;
            addressBookState.book.partial = true;
            return;
        }
        const LoadEnd end = takeRecords(read);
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
    bool keepRemoved = true;
    for (int r; (r = trySaveBook(final, result, keepRemoved)) != 0;) {
        if (r > 0) {
            // What the book loses cannot be kept: gone for good only if the user says so.
            if (askConfirm("Attenzione!", "Le voci tolte non possono",
                           "essere conservate. Salvo?") != Answer::yes)
                return;
            keepRemoved = false;
        } else if (!askRetry()) {
            return;
        }
    }
    if (result.written && result.diskChanged)
        showMessage(kMergedBookLines[0], kMergedBookLines[1], kMergedBookLines[2]);
}

void saveBookOnEnd() {
    AddressBook& book = addressBookState.book;
    if (!addressBookState.visiting || !book.modified || book.partial) return;
    addressBookState.visiting = false;
    std::vector<AddressRecord> final;
    for (int p = 1; p <= book.count; ++p) final.push_back(recordAt(p));
    // No one can answer now: a book history that cannot be written keeps the book as it
    // is rather than lose the entries the visit removed.
    if (saveVisitChanges(book.loaded, final).status == 0) book.modified = false;
}
