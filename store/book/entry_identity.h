// Who an entry is, whatever its fields say: a 32-bit number kept in the record's 4-byte
// link slot. No reader of the book looks at that slot, so the file keeps its format, and
// the number travels inside the record through every sort, edit, merge and save, with
// nothing beside the book to keep in step. An entry without one (0, or a number an
// earlier record already has) is given one from its text, the same in every program that
// reads the same file, so a tool that only reads the book names its entries as the next
// save will store them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"

uint32_t entryId(const AddressRecord& record);  // 0: none yet
void setEntryId(AddressRecord& record, uint32_t id);

// Every record gets a number of its own: those that have one keep it (the first of two
// alike keeps it), the others take one from their text, in file order.
void giveIdentities(std::vector<AddressRecord>& records);

// "0123abcd-rubrica@velmora": the UID other programs know the entry by.
std::string entryUid(uint32_t id);
inline std::string entryUid(const AddressRecord& record) {
    return entryUid(entryId(record));
}

// The number a UID names: the entry's own for one of ours, else one taken from the UID
// itself, so that the same card of another program always lands on the same entry.
uint32_t idOfUid(std::string_view uid);
