// The order of the book and the field comparison of the search: the key of a record is
// its thirteen fields end to end, with a..z taken as A..Z and nothing else folded.
#pragma once

#include <cstdint>

#include "store/book/address_record.h"

// a..z taken as A..Z; nothing else folded.
inline int foldedChar(uint8_t c) {
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Less than, equal to or greater than 0 as a's key sorts before, with or after b's.
int compareRecords(const AddressRecord& a, const AddressRecord& b);

// Whole-field equality with a..z folded (the key rule applied to one field); a field
// ended early by its zero byte counts as blank-padded to its width.
bool fieldsEqual(const AddressRecord& a, const AddressRecord& b, int field);
