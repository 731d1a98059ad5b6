// The address-book entry and its file: 347 bytes, thirteen blank-padded zero-terminated
// text fields and a 4-byte link slot that no reader shows: it holds the entry's identity
// (entry_identity.h). Shared with elentex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

inline constexpr int kFieldCount = 13;
inline constexpr int kMaxRecords = 255;

// The system's own name of the file; open it through hostPath.
inline constexpr std::string_view kAddressFileName = "arkiv\\120asd12.rub";

// The thirteen fields by name, in the record's order.
namespace field {
enum Field : int {
    company,
    surname,
    firstName,
    street,
    streetNumber,
    postCode,
    town,
    province,
    phoneHome,
    phoneOffice,
    mobile,
    fax,
    website
};
}  // namespace field

struct FieldInfo {
    std::size_t offset;  // in the record
    std::size_t size;    // bytes: width characters, then the zero byte
    const char* label;   // CP437, as shown on the entry form
};

namespace detail {

struct FieldSpec {
    std::size_t width;  // characters
    const char* label;
};

// The one statement of the layout: widths in field order; offsets and sizes follow.
inline constexpr std::array<FieldSpec, kFieldCount> kFieldSpecs = {{
    {62, "società"_cp},
    {29, "cognome"},
    {29, "nome"},
    {32, "via o piazza"},
    {4, "n."},
    {12, "C.A.P."},
    {50, "comune di residenza"},
    {4, "prov."},
    {17, "telefono casa"},
    {17, "telefono ufficio"},
    {17, "cellulare"},
    {17, "fax"},
    {40, "sito internet"},
}};

constexpr std::array<FieldInfo, kFieldCount> layOut() {
    std::array<FieldInfo, kFieldCount> out{};
    std::size_t offset = 0;
    for (std::size_t f = 0; f < out.size(); ++f) {
        out[f] = {offset, kFieldSpecs[f].width + 1, kFieldSpecs[f].label};
        offset += out[f].size;
    }
    return out;
}

}  // namespace detail

inline constexpr std::array<FieldInfo, kFieldCount> kFields = detail::layOut();

constexpr std::size_t fieldWidth(int field) {  // characters (size - 1)
    return kFields[static_cast<std::size_t>(field)].size - 1;
}

// The text bytes, then a 4-byte link slot that no reader looks at.
inline constexpr std::size_t kLinkOffset =
    kFields[kFieldCount - 1].offset + kFields[kFieldCount - 1].size;
inline constexpr std::size_t kRecordSize = kLinkOffset + 4;
static_assert(kRecordSize == 347);

// Byte arrays only, so the layout has no padding and matches the file.
struct AddressRecord {
    std::array<char, kLinkOffset> text;  // the fields of kFields
    std::array<uint8_t, 4> next;         // link slot: the entry's identity
};
static_assert(sizeof(AddressRecord) == kRecordSize);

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

// Writes zeros into the link slot: an entry without an identity yet.
void clearLink(AddressRecord& record);
