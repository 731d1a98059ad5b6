#include "addressbook/book.h"

#include <cstring>
#include <memory>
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
    addressBook.loaded.clear();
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
