/*
 * Finds the address entries a save drops, keeps them in the history file, and lists and reads them
 * back. entriesLeaving compares the two books; its result can go to appendBookEntriesLocked, or to
 * appendBookEntries when the caller does not hold the lock. listBookHistory yields the entries
 * that readBookHistoryEntry needs to fetch a record.
 */
#include "store/book/book_history.h"

#include <algorithm>
#include <cstring>

#include "platform/dosfs.h"
#include "store/store_lock.h"

namespace {

// The whole record: the text and the entry's identity.
bool sameText(const AddressRecord& a, const AddressRecord& b) {
    return a.text == b.text && a.next == b.next;
}

// Orders by text and then by link slot, the same two parts sameText compares, so equal records lie
// side by side once sorted and lower_bound finds the first of them.
bool lessRecord(const AddressRecord* a, const AddressRecord* b) {
    return a->text != b->text ? a->text < b->text : a->next < b->next;
}

}  // namespace

// With A, A, B on disk and one A in out, the first A pairs off and the second A and B are
// returned, in disk order. A changed entry matches nothing in out, so its old form is returned.
std::vector<AddressRecord> entriesLeaving(const std::vector<AddressRecord>& disk,
                                          const std::vector<AddressRecord>& out) {
    std::vector<const AddressRecord*> staying;
    staying.reserve(out.size());
    for (const AddressRecord& r : out) staying.push_back(&r);
    std::sort(staying.begin(), staying.end(), lessRecord);
    std::vector<bool> taken(staying.size(), false);
    std::vector<AddressRecord> leaving;
    for (const AddressRecord& r : disk) {
        auto it = std::lower_bound(staying.begin(), staying.end(), &r, lessRecord);
        // One entry of out stands for one equal entry of disk.
        while (it != staying.end() && sameText(**it, r) && taken[it - staying.begin()]) ++it;
        if (it != staying.end() && sameText(**it, r)) {
            taken[it - staying.begin()] = true;
            continue;
        }
        leaving.push_back(r);
    }
    return leaving;
}

history::AppendResult appendBookEntriesLocked(std::span<const AddressRecord> entries,
                                              std::string_view origin, std::string_view file) {
    const history::Stamp when = history::now();
    const std::string_view who = origin.empty() ? history::origin() : origin;
    // Sized once and not grown afterwards: each item is given a pointer into it, which must stay
    // valid until appendRecords returns.
    std::vector<std::array<uint8_t, kRecordSize>> bytes(entries.size());
    std::vector<history::Item> items;
    items.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        encodeRecord(entries[i], bytes[i].data());
        items.push_back({{}, when, who, bytes[i].data()});
    }
    return history::appendRecords(file, kBookHistoryKind, items);
}

history::AppendResult appendBookEntries(std::span<const AddressRecord> entries,
                                        std::string_view origin, std::string_view dataDir,
                                        std::string_view file) {
    DirLock lock;
    // The lock object lives until the function returns, so it spans the append.
    if (lockStore(lock, dataDir, true) == StoreLockResult::busy)
        return history::AppendResult::failed;
    return appendBookEntriesLocked(entries, origin, file);
}

int listBookHistory(std::vector<BookHistoryEntry>& entries, std::string_view file) {
    if (history::listRecords(file, kBookHistoryKind, entries) != 0) return -1;
    std::reverse(entries.begin(), entries.end());
    return 0;
}

int readBookHistoryEntry(const BookHistoryEntry& entry, AddressRecord& record,
                         std::string_view file) {
    std::array<uint8_t, kRecordSize> bytes{};
    if (history::readPayload(file, kBookHistoryKind, entry, bytes.data()) != 0) return -1;
    // Decoded only after a good read, so a failure leaves record as it was.
    decodeRecord(bytes.data(), record);
    return 0;
}
