// The address-book entry and its file: 347 bytes, thirteen blank-padded zero-terminated
// text fields and a 4-byte link slot that no reader looks at. Shared with elentex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kRecordSize = 347;
inline constexpr int kFieldCount = 13;
inline constexpr std::size_t kLinkOffset = 343;
inline constexpr int kMaxRecords = 255;

// The system's own name of the file; open it through hostPath.
inline constexpr std::string_view kAddressFileName = "arkiv\\120asd12.rub";

struct FieldInfo {
    std::size_t offset;  // in the record
    std::size_t size;    // bytes, the zero byte included
    const char* label;   // CP437, as shown on the entry form
};

// Field order: company, surname, firstName, street, streetNumber, postCode, town,
// province, phoneHome, phoneOffice, mobile, fax, website.
extern const std::array<FieldInfo, kFieldCount> kFields;

constexpr std::size_t fieldWidth(int field);  // characters (size - 1)

// Every member is a byte array, so the layout has no padding and matches the file.
struct AddressRecord {
    std::array<char, 63> company;
    std::array<char, 30> surname;
    std::array<char, 30> firstName;
    std::array<char, 33> street;
    std::array<char, 5> streetNumber;
    std::array<char, 13> postCode;
    std::array<char, 51> town;
    std::array<char, 5> province;
    std::array<char, 18> phoneHome;
    std::array<char, 18> phoneOffice;
    std::array<char, 18> mobile;
    std::array<char, 18> fax;
    std::array<char, 41> website;
    std::array<uint8_t, 4> next;  // link slot: written as zeros, never read
};
static_assert(sizeof(AddressRecord) == kRecordSize);
static_assert(offsetof(AddressRecord, surname) == 63);
static_assert(offsetof(AddressRecord, street) == 123);
static_assert(offsetof(AddressRecord, postCode) == 161);
static_assert(offsetof(AddressRecord, town) == 174);
static_assert(offsetof(AddressRecord, phoneHome) == 230);
static_assert(offsetof(AddressRecord, website) == 302);
static_assert(offsetof(AddressRecord, next) == kLinkOffset);

// A record whose thirteen fields are all blanks, each followed by its zero byte.
AddressRecord blankRecord();

// The record as the 347 bytes of the file (the link slot as stored in the record).
void encodeRecord(const AddressRecord& record, uint8_t* out);
// Takes 347 bytes as they stand in a file; nothing beyond them is read.
void decodeRecord(const uint8_t* in, AddressRecord& record);

// A field's text: up to its zero byte, or its whole width when it has none.
std::string_view fieldText(const AddressRecord& record, int field);
// Stores text blank-padded (or cut) to the field's width, then the zero byte.
void setField(AddressRecord& record, int field, std::string_view text);

class DosFile;
// One record from an open file: 1 read, 0 at the end (a short trailing piece is ignored),
// -1 on a read error (lastDosError set).
int readRecord(DosFile& file, AddressRecord& record);
// 0, or -1 (lastDosError set).
int writeRecord(DosFile& file, const AddressRecord& record);

// Writes zeros into the link slot (what this system stores in the file).
void clearLink(AddressRecord& record);

constexpr std::size_t fieldWidth(int field) {
    constexpr std::array<std::size_t, kFieldCount> widths = {62, 29, 29, 32, 4,  12, 50,
                                                             4,  17, 17, 17, 17, 40};
    return widths[static_cast<std::size_t>(field)];
}
