/*
 * Moves address records between memory, their stored byte form and an open file, and gives access
 * to the text fields inside them. fieldBytes turns a field number into a place by way of kFields,
 * and fieldText and setField both build on it. readRecord and writeRecord go through decodeRecord
 * and encodeRecord.
 */
#include "store/book/address_record.h"

#include <cstring>

#include "platform/dosfs.h"

namespace {

// The field number is not checked: it must be 0 to kFieldCount - 1.
const char* fieldBytes(const AddressRecord& record, int field) {
    return record.text.data() + kFields[static_cast<std::size_t>(field)].offset;
}

char* fieldBytes(AddressRecord& record, int field) {
    return record.text.data() + kFields[static_cast<std::size_t>(field)].offset;
}

}  // namespace

AddressRecord blankRecord() {
    AddressRecord record{};
    for (int f = 0; f < kFieldCount; ++f) setField(record, f, {});
    clearLink(record);
    return record;
}

void encodeRecord(const AddressRecord& record, uint8_t* out) {
    std::memcpy(out, &record, kRecordSize);
}

void decodeRecord(const uint8_t* in, AddressRecord& record) {
    std::memcpy(&record, in, kRecordSize);
}

std::string_view fieldText(const AddressRecord& record, int field) {
    const char* p = fieldBytes(record, field);
    std::size_t size = kFields[static_cast<std::size_t>(field)].size;
    const void* zero = std::memchr(p, 0, size);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : size;
    // The view points into record and keeps the blank padding, so it lasts only as long as the
    // record and changes with it.
    return {p, n};
}

void setField(AddressRecord& record, int field, std::string_view text) {
    char* p = fieldBytes(record, field);
    std::size_t width = fieldWidth(field);
    std::size_t n = text.size() < width ? text.size() : width;
    if (n > 0) std::memcpy(p, text.data(), n);
    // "Roma" in a field 29 wide takes 4 bytes, then 25 blanks, and the zero byte goes to index 29.
    std::memset(p + n, ' ', width - n);
    p[width] = '\0';
}

void clearLink(AddressRecord& record) {
    record.next = {0, 0, 0, 0};
}

int readRecord(DosFile& file, AddressRecord& record) {
    uint8_t bytes[kRecordSize];
    long got = file.read(bytes, kRecordSize);
    if (got < 0) return -1;
    if (static_cast<std::size_t>(got) < kRecordSize) return 0;
    // Reached only with a full record, so on 0 or -1 the caller's record is unchanged.
    decodeRecord(bytes, record);
    return 1;
}

int writeRecord(DosFile& file, const AddressRecord& record) {
    uint8_t bytes[kRecordSize];
    encodeRecord(record, bytes);
    return file.write(bytes, kRecordSize) < 0 ? -1 : 0;
}
