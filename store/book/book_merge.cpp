#include "store/book/book_merge.h"

#include <algorithm>
#include <cstring>

#include "store/book/record_order.h"

namespace {

// An entry is its 347 bytes: its text and its identity in the link slot.
int compareBytes(const AddressRecord* a, const AddressRecord* b) {
    return std::memcmp(a, b, kRecordSize);
}
bool bytesBefore(const AddressRecord* a, const AddressRecord* b) {
    return compareBytes(a, b) < 0;
}

using Entries = std::vector<const AddressRecord*>;

Entries sortedEntries(const std::vector<AddressRecord>& records) {
    Entries out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(&r);
    std::sort(out.begin(), out.end(), bytesBefore);
    return out;
}

// The entries of a beyond those of b, one for one (a multiset difference), pointing into a.
Entries surplus(const Entries& a, const Entries& b) {
    Entries out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
                        bytesBefore);
    return out;
}

}  // namespace

MergeCounts visitChanges(const std::vector<AddressRecord>& loaded,
                         const std::vector<AddressRecord>& final) {
    const Entries before = sortedEntries(loaded), after = sortedEntries(final);
    MergeCounts c;
    c.removed = static_cast<int>(surplus(before, after).size());
    c.added = static_cast<int>(surplus(after, before).size());
    return c;
}

bool sameEntries(const std::vector<AddressRecord>& a, const std::vector<AddressRecord>& b) {
    if (a.size() != b.size()) return false;
    const Entries x = sortedEntries(a), y = sortedEntries(b);
    return std::equal(x.begin(), x.end(), y.begin(),
                      [](auto* p, auto* q) { return compareBytes(p, q) == 0; });
}

std::vector<AddressRecord> mergeVisit(const std::vector<AddressRecord>& loaded,
                                      const std::vector<AddressRecord>& final,
                                      const std::vector<AddressRecord>& disk, MergeCounts* counts) {
    const Entries before = sortedEntries(loaded), after = sortedEntries(final);
    const Entries removed = surplus(before, after);  // sorted by bytes
    Entries added = surplus(after, before);
    // The visit's additions in its own book order (they point into final).
    std::sort(added.begin(), added.end());
    MergeCounts c;
    c.removed = static_cast<int>(removed.size());
    c.added = static_cast<int>(added.size());

    std::vector<AddressRecord> merged;
    merged.reserve(disk.size() + added.size());
    std::vector<bool> taken(removed.size(), false);
    int takenCount = 0;
    for (const auto& r : disk) {
        // One removal takes one disk entry: of two equal entries, deleting one keeps one.
        auto [from, to] = std::equal_range(removed.begin(), removed.end(), &r, bytesBefore);
        bool drop = false;
        for (auto it = from; it != to && !drop; ++it) {
            auto i = static_cast<std::size_t>(it - removed.begin());
            if (!taken[i]) drop = taken[i] = true;
        }
        if (drop)
            ++takenCount;
        else
            merged.push_back(r);
    }
    c.alreadyGone = c.removed - takenCount;
    for (const AddressRecord* r : added) merged.push_back(*r);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return compareRecords(a, b) < 0; });
    if (counts) *counts = c;
    return merged;
}
