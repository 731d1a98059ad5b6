// One visit's own changes to the address book, applied to the book as it stands on disk,
// so that two programs working on one book never lose each other's entries. Records are
// compared by their 347 bytes: the text and the entry's identity in the link slot.
#pragma once

#include <vector>

#include "store/book/address_record.h"

struct MergeCounts {
    int added = 0;        // entries of the visit that were not in what it loaded
    int removed = 0;      // loaded entries that the visit deleted or changed
    int alreadyGone = 0;  // of those, entries the disk no longer held
};

// What the visit changed: its additions and removals (alreadyGone stays 0).
MergeCounts visitChanges(const std::vector<AddressRecord>& loaded,
                         const std::vector<AddressRecord>& final);

// The same entries, whatever their order.
bool sameEntries(const std::vector<AddressRecord>& a, const std::vector<AddressRecord>& b);

// The disk book without the entries the visit removed (one occurrence each, when the disk
// still holds it) and with the entries it added, in sort order (stable: the disk's
// entries ahead of the visit's equals), identities kept. Nothing on disk that the
// visit did not remove is dropped; an entry changed in both visits is kept in both forms.
std::vector<AddressRecord> mergeVisit(const std::vector<AddressRecord>& loaded,
                                      const std::vector<AddressRecord>& final,
                                      const std::vector<AddressRecord>& disk,
                                      MergeCounts* counts = nullptr);
