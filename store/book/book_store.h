// The address-book file read whole and saved with one visit's changes merged into it,
// under the exclusive lock of the data directory, through a new file that replaces the
// old one only when every byte reached the disk. No screen code: the tools use it too.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"

// Where the book lives; the names are the system's own (see hostPath).
struct BookFiles {
    std::string_view dataDir = "ARKIV";
    std::string_view book = kAddressFileName;
    // The new file, beside the book: this name with the writer's own ending.
    std::string_view fresh = "arkiv\\120asd12.new";
    std::string_view history = "arkiv\\120asd12.cnc";  // entries that left the book
};

// More entries than this in the file at a save is more than memory is given for.
inline constexpr std::size_t kMaxBookFileRecords = 65536;

// Every whole record of the book file, in file order (a short trailing piece ignored):
// 1 read, 0 the file is absent (records empty), -1 failed with lastDosError() set: 5 when
// it is no regular file (the book is never read from a pipe or device), 25 when a read
// failed (a hardware failure also went to the critical-error hook), 8 when it holds more
// than maxRecords.
int readBookFile(std::vector<AddressRecord>& records, std::size_t maxRecords,
                 const BookFiles& files = {});

// Writes the records, each with its identity (given one when it has none), to the new file and puts
// it in the book's place once every byte reached the disk, then syncs the directory: 0, or -1 with
// lastDosError() set and the new file gone (24 after a failed directory sync: the old book is
// put back in its place). The caller holds the data directory's lock.
int writeBookFile(const std::vector<AddressRecord>& records, const BookFiles& files = {});

struct BookSaveResult {
    int status = -1;           // 0 the book on disk holds the visit's changes; -1 nothing written
    int dosError = 0;          // why it failed (a hardware failure went to the critical-error hook)
    int added = 0;             // this visit's entries put into the book
    int removed = 0;           // this visit's deleted or changed entries taken out of it ...
    int alreadyGone = 0;       // ... of which the disk no longer held these
    int total = 0;             // entries in the book on disk afterwards
    bool diskChanged = false;  // the book on disk was not the one the visit loaded
    bool written = false;      // the new book replaced the old (false: nothing to apply)
    bool busy = false;         // another program held the data directory: nothing written
    // Failed after the new file replaced the book: the directory was not synced and the
    // old book could not be put back, so a retry is syncBookDirectory, never a second
    // merge (it would add the entries again). A save taken back leaves it false.
    bool replaced = false;
    // The entries this save would remove or change could not be kept in the book history:
    // nothing written (status -1). noSpace: for want of room on the disk.
    bool historyUnwritable = false;
    bool noSpace = false;
};

// loaded: the entries the visit read (any order); final: its book at the end, in book
// order; both named by giveIdentities here, as the visit names them at its load. When the disk
// still holds what was loaded, final is written as it stands; otherwise the visit's own changes are
// applied to the disk book, which is written sorted. Every entry of the disk book that the new book
// no longer holds goes to the book history first (on the device before the book is replaced),
// unless keepRemoved is false.
BookSaveResult saveVisitChanges(const std::vector<AddressRecord>& loaded,
                                const std::vector<AddressRecord>& final,
                                const BookFiles& files = {}, bool keepRemoved = true);

// Flushes the directory holding the book to the device: 0, or -1 (lastDosError() 24).
int syncBookDirectory(const BookFiles& files = {});

// Test seam: how the new file replaces the old one (rename by default).
using ReplaceFileHook = int (*)(const char* fromHostPath, const char* toHostPath);
void setReplaceFileHook(ReplaceFileHook hook);  // nullptr: rename
