#include "addressbook/book.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

AddressBook addressBook;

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
    addressBook.head = allocateRecord();
    addressBook.tail = allocateRecord();
    if (!addressBook.head.record || !addressBook.tail.record) {
        freeBook();
        return -1;
    }
    return 0;
}

void freeBook() {
    addressBook.records.clear();
    addressBook.head = {};
    addressBook.tail = {};
    addressBook.count = 0;
}

AddressRecord& recordAt(int position) {
    if (position <= 0) return *addressBook.head.record;
    if (position > addressBook.count) return *addressBook.tail.record;
    return *addressBook.records[static_cast<std::size_t>(position - 1)].record;
}

void insertFirst(RecordBlock block) {
    addressBook.records.insert(addressBook.records.begin(), std::move(block));
    ++addressBook.count;
}

void removeRecord(int position) {
    if (position < 1 || position > addressBook.count) return;
    addressBook.records.erase(addressBook.records.begin() + (position - 1));
    --addressBook.count;
}

namespace {

// Walks the key of a record: its 13 fields, each up to its zero byte, end to end.
struct KeyCursor {
    const AddressRecord& record;
    int field = 0;
    std::size_t index = 0;
    std::string_view text = fieldText(record, 0);

    // The next key character, or 0 at the end of the key.
    int next() {
        while (index >= text.size()) {
            if (++field >= kFieldCount) return 0;
            text = fieldText(record, field);
            index = 0;
        }
        return foldedChar(static_cast<uint8_t>(text[index++]));
    }
};

}  // namespace

int compareRecords(const AddressRecord& a, const AddressRecord& b) {
    KeyCursor ka{a}, kb{b};
    for (;;) {
        int ca = ka.next();
        int cb = kb.next();
        if (ca != cb || ca == 0) return ca - cb;
    }
}

bool fieldsEqual(const AddressRecord& a, const AddressRecord& b, int field) {
    std::string_view x = fieldText(a, field), y = fieldText(b, field);
    // Past its text a field shows blanks: one ended early by another program still equals
    // the same value stored padded.
    auto at = [](std::string_view t, std::size_t i) {
        return i < t.size() ? foldedChar(static_cast<uint8_t>(t[i])) : int{' '};
    };
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
        if (at(x, i) != at(y, i)) return false;
    return true;
}

void exchangeRecords(int first, int second) {
    AddressRecord& a = recordAt(first);
    AddressRecord& b = recordAt(second);
    if (&a == &b) return;
    uint8_t temp[kLinkOffset];
    std::memcpy(temp, &a, kLinkOffset);
    std::memcpy(&a, &b, kLinkOffset);
    std::memcpy(&b, temp, kLinkOffset);
}

void sortBook() {
    for (int i = 2; i <= addressBook.count; ++i)
        for (int j = i; j > 1 && compareRecords(recordAt(j - 1), recordAt(j)) > 0; --j)
            exchangeRecords(j, j - 1);
}

int positionOf(const AddressRecord& copy) {
    for (int p = 1; p <= addressBook.count; ++p)
        if (compareRecords(recordAt(p), copy) == 0) return p;
    return addressBook.count;
}

int addRecord(RecordBlock block) {
    AddressRecord copy = *block.record;
    insertFirst(std::move(block));
    sortBook();
    return positionOf(copy);
}
