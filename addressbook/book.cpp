/*
 * Keeps the visit's records in a vector of separately allocated blocks, position p at index p - 1,
 * with one blank sentinel answering for positions below 1 and another for those past count.
 * initBook has to succeed before an out-of-range position is asked for, because recordAt then
 * dereferences a sentinel. count is kept by hand beside the vector, so whatever changes one has to
 * change the other.
 */
#include "addressbook/book.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

AddressBookState addressBookState;

RecordBlock allocateRecord() {
    RecordBlock block;
    block.storage = obtainBuffer(sizeof(AddressRecord));
    if (block.storage)
        block.record =
            std::construct_at(reinterpret_cast<AddressRecord*>(block.storage.get()), blankRecord());
    return block;
}

int initBook() {
    freeBook();
    addressBookState.book.head = allocateRecord();
    addressBookState.book.tail = allocateRecord();
    if (!addressBookState.book.head.record || !addressBookState.book.tail.record) {
        freeBook();
        return -1;
    }
    return 0;
}

// The modified and partial flags stay as they were; loadBook is what resets them.
void freeBook() {
    addressBookState.book.records.clear();
    addressBookState.book.loaded.clear();
    addressBookState.book.head = {};
    addressBookState.book.tail = {};
    addressBookState.book.count = 0;
}

AddressRecord& recordAt(int position) {
    if (position <= 0) return *addressBookState.book.head.record;
    if (position > addressBookState.book.count) return *addressBookState.book.tail.record;
    return *addressBookState.book.records[static_cast<std::size_t>(position - 1)].record;
}

void insertFirst(RecordBlock block) {
    addressBookState.book.records.insert(addressBookState.book.records.begin(), std::move(block));
    ++addressBookState.book.count;
}

void insertAllFirst(std::vector<RecordBlock> blocks) {
    auto& records = addressBookState.book.records;
    // Reverse iterators give the order that inserting one by one would: blocks A, B, C end up as
    // C, B, A ahead of what was there.
    records.insert(records.begin(), std::make_move_iterator(blocks.rbegin()),
                   std::make_move_iterator(blocks.rend()));
    addressBookState.book.count = static_cast<int16_t>(addressBookState.book.count + blocks.size());
}

void removeRecord(int position) {
    if (position < 1 || position > addressBookState.book.count) return;
    addressBookState.book.records.erase(addressBookState.book.records.begin() + (position - 1));
    --addressBookState.book.count;
}

void exchangeRecords(int first, int second) {
    AddressRecord& a = recordAt(first);
    AddressRecord& b = recordAt(second);
    if (&a == &b) return;
    // The identity in the link slot goes with the text.
    std::swap(a, b);
}

void sortBook() {
    // Stable, so equal keys keep the order they had: the order exchanging neighbours until
    // none is out of place gives, in n log n comparisons, moving blocks rather than records.
    auto& records = addressBookState.book.records;
    std::stable_sort(records.begin(), records.begin() + addressBookState.book.count,
                     [](const RecordBlock& a, const RecordBlock& b) {
                         return compareRecords(*a.record, *b.record) < 0;
                     });
}

// The first entry comparing equal wins; with no match the answer is the last position, 0 for an
// empty book.
int positionOf(const AddressRecord& copy) {
    for (int p = 1; p <= addressBookState.book.count; ++p)
        if (compareRecords(recordAt(p), copy) == 0) return p;
    return addressBookState.book.count;
}

int addRecord(RecordBlock block) {
    // Copied before the block is handed over, as the sort changes its place. The newcomer goes in
    // first and the stable sort keeps it ahead of its equals, so the first match is this entry.
    AddressRecord copy = *block.record;
    insertFirst(std::move(block));
    sortBook();
    return positionOf(copy);
}
