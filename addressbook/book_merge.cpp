/*
 * Combines the changes of one visit with a book that may have changed on disk, by counting whole
 * entries instead of matching them by position. Each record becomes its 347 bytes with the link
 * slot zeroed, and the counts of the loaded and final lists are subtracted both ways to give what
 * the visit removed and added. mergeVisit takes the removals out of the disk's records, appends
 * the additions and sorts.
 */
#include "addressbook/book_merge.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "addressbook/record_order.h"

namespace {

// The 347 bytes of a record with its link slot zeroed: what identifies an entry.
std::string identity(const AddressRecord& record) {
    AddressRecord copy = record;
    clearLink(copy);
    std::string bytes(kRecordSize, '\0');
    encodeRecord(copy, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

using Tally = std::map<std::string, int>;

Tally tally(const std::vector<AddressRecord>& records) {
    Tally t;
    for (const auto& r : records) ++t[identity(r)];
    return t;
}

// How many more times each entry stands in a than in b.
Tally surplus(const Tally& a, const Tally& b) {
    Tally out;
    for (const auto& [bytes, n] : a) {
        auto it = b.find(bytes);
        int extra = n - (it == b.end() ? 0 : it->second);
        if (extra > 0) out[bytes] = extra;
    }
    return out;
}

}  // namespace

bool sameEntries(const std::vector<AddressRecord>& a, const std::vector<AddressRecord>& b) {
    return a.size() == b.size() && tally(a) == tally(b);
}

std::vector<AddressRecord> mergeVisit(const std::vector<AddressRecord>& loaded,
                                      const std::vector<AddressRecord>& final,
                                      const std::vector<AddressRecord>& disk, MergeCounts* counts) {
    const Tally before = tally(loaded), after = tally(final);
    // An edited entry is one removal plus one addition. Loaded A, A, B and final A, C remove one A
    // and one B and add C; a disk of A, A, D then becomes A, D, C before sorting, with B counted
    // as already gone.
    Tally removed = surplus(before, after);
    Tally added = surplus(after, before);
    MergeCounts c;
    for (const auto& [bytes, n] : removed) c.removed += n;

    std::vector<AddressRecord> merged;
    merged.reserve(disk.size() + final.size());
    for (const auto& r : disk) {
        auto it = removed.find(identity(r));
        if (it != removed.end() && it->second > 0) {
            --it->second;
            continue;
        }
        merged.push_back(r);
        clearLink(merged.back());
    }
    for (const auto& [bytes, n] : removed) c.alreadyGone += n;
    for (const auto& r : final) {
        auto it = added.find(identity(r));
        if (it == added.end() || it->second == 0) continue;
        --it->second;
        ++c.added;
        merged.push_back(r);
        clearLink(merged.back());
    }
    // Stable, so among equal keys the disk's entries stay ahead of the added ones.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return compareRecords(a, b) < 0; });
    if (counts) *counts = c;
    return merged;
}
