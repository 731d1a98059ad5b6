// A contact of another program as an entry of the book: each value in code page 437 (what
// it lacks in its nearest form) and cut to its field's width, with what was lost noted.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/book/address_record.h"
#include "tools/common/contact_read.h"

struct ImportedEntry {
    AddressRecord record{};
    std::vector<int> cutFields;                    // values longer than their field
    std::vector<std::pair<int, char32_t>> noForm;  // characters with no form at all
    int dropped = 0;                               // values that have no field
    std::vector<std::string> droppedNames;         // what they were (EMAIL, NOTE, ...)
    bool blank = true;                             // no field holds anything
    std::string uid;                               // the card's UID, when it has one
};

ImportedEntry entryOfContact(const ContactFields& contact);

enum class Fate { added, updated, present, full, blank };

struct ImportPlan {
    std::vector<Fate> fates;          // one for each entry, in the source's order
    std::vector<AddressRecord> book;  // the book to write: disk and added entries, sorted
    int added = 0, updated = 0, present = 0, cut = 0, dropped = 0;
};

// An entry whose UID names one in the book (or one added before it) is that entry: its
// fields are replaced, its identity kept, or it is present when they are the same. Any
// other entry equal (all thirteen fields, byte for byte) to one in the book or to one
// added before it is present; a new entry takes the identity its UID names; past kMaxRecords
// entries in all, the book is full. The book is merged as velmora merges a visit's additions:
// sorted, the disk's entries ahead of their equals.
ImportPlan planImport(const std::vector<AddressRecord>& disk,
                      const std::vector<ImportedEntry>& entries);

// The same plan made entry by entry, as a source is read: what it keeps is the book's
// entries and the texts it has seen, never the source's entries or their fates.
struct ImportMerge {
    std::vector<AddressRecord> disk;   // as read, with identities
    std::vector<AddressRecord> final;  // disk and added entries, in the order they came
    std::set<std::string> known;       // the text bytes of every entry of either
    int added = 0, updated = 0, present = 0, cut = 0, dropped = 0;
};
void startImport(ImportMerge& merge, const std::vector<AddressRecord>& disk);
Fate mergeEntry(ImportMerge& merge, const ImportedEntry& entry);
// The book to write, sorted as planImport sorts it.
std::vector<AddressRecord> mergedBook(const ImportMerge& merge);
