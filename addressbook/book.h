// The address book of one visit: the records in book order between two sentinels, the
// change flag and the free-space estimate. One instance, alive during one visit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/buffer.h"
#include "screen/click.h"
#include "store/book/address_record.h"
#include "store/book/record_order.h"

// One record in its own block of memory, obtained when it is read or created.
struct RecordBlock {
    Buffer storage;
    AddressRecord* record = nullptr;
};
RecordBlock allocateRecord();  // record null when memory is refused; blank otherwise

struct AddressBook {
    RecordBlock head;                  // position 0
    RecordBlock tail;                  // every position past the last record
    std::vector<RecordBlock> records;  // position 1 first
    int16_t count = 0;
    bool modified = false;
    // The load did not take in the whole file: never write the book back over it.
    bool partial = false;
    // What the load read, in file order: the save applies only this visit's changes to
    // the book on disk, which another program may have changed meanwhile.
    std::vector<AddressRecord> loaded;
    int32_t freeBytes = 0;
};

// Everything the address book keeps: the book of the visit, the entry on display, the
// browse screen's focused button (kept from one visit to the next) and the entry form's
// click edge. One instance, owned by the address book.
struct AddressBookState {
    AddressBook book;
    bool visiting = false;  // from the load to the save on leaving
    int position = 1;
    int focus = 0;  // 0 to 9
    ClickDetector formMouse;
};
extern AddressBookState addressBookState;

// The most records a load takes in, as the memory of the machine the book was made for
// would: a file of more, or a device that never ends, is a book read only in part.
inline constexpr int kMaxLoadedRecords = 4096;

int initBook();  // 0, or -1 when the sentinels cannot be obtained
void loadBook();
// Saves the visit's changes; says so when another program had changed the book too.
void saveBook();
// What the save says when it merged the visit's changes into a book changed meanwhile.
inline constexpr const char* kMergedBookLines[3] = {
    "Rubrica salvata", "insieme alle modifiche di un", "altro programma."};
void freeBook();
AddressRecord& recordAt(int position);
void insertFirst(RecordBlock block);
// insertFirst of each block in turn (the last one ends first), in one move.
void insertAllFirst(std::vector<RecordBlock> blocks);
void removeRecord(int position);
void exchangeRecords(int first, int second);
void sortBook();
int positionOf(const AddressRecord& copy);
// Adds a record in sort order, ahead of its equals; returns its position.
int addRecord(RecordBlock block);
