// The history files beside the store and the book: append-only files of fixed-size
// records, each a 64-byte header and the bytes it keeps. Header (ASCII but for the last
// twelve bytes): a 4-byte tag naming the file's kind, a 12-byte subject (a page key, or
// blanks), the time of the replacement as "AAAAMMGGhhmmss", who replaced it (16 bytes,
// blank-padded), 6 zero bytes, then the length of the kept bytes, their CRC-32 and the
// CRC-32 of the 60 header bytes before it, all three little-endian 32-bit numbers.
// Readers take every whole record and pass over a damaged one; a writer holds the data
// directory's lock, trims a torn tail and puts the record on the device before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace history {

inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kSubjectBytes = 12;
inline constexpr std::size_t kOriginBytes = 16;

// A local date and time, to the second.
struct Stamp {
    int year = 0, month = 0, day = 0;  // month 1-12
    int hour = 0, minute = 0, second = 0;
    bool operator==(const Stamp&) const = default;
    auto operator<=>(const Stamp&) const = default;
};

// Where the time of a replacement comes from: the host's local time unless set (velmora
// hands in its console clock, tests a fixed one).
using Clock = Stamp (*)();
void setClock(Clock clock);  // nullptr: the host's clock
Stamp now();

// Who replaces records from this process: "velmora" unless a tool names itself.
void setOrigin(std::string_view origin);
std::string_view origin();

// One file kind: its tag and the size of what each record keeps.
struct Kind {
    std::string_view tag;  // 4 bytes
    std::size_t payloadBytes;
};

// A record to append.
struct Item {
    std::string_view subject;
    Stamp when;
    std::string_view origin;
    const uint8_t* payload;  // kind.payloadBytes
};

// A whole record found in a file.
struct Entry {
    std::string subject;  // blanks on the right dropped
    Stamp when;
    std::string origin;  // blanks on the right dropped
    int64_t offset = 0;  // of its header
    uint32_t payloadCrc = 0;
    bool operator==(const Entry&) const = default;
};

// Why an append failed: the disk has no room for it, or anything else (errorState or
// lastDosError() tells which).
enum class AppendResult { appended, noSpace, failed };

// Appends the items as one write and syncs the file (and the directory when the file is
// new). The caller holds the data directory's exclusive lock. Nothing half-written stays.
AppendResult appendRecords(std::string_view file, const Kind& kind, std::span<const Item> items);

// Every whole record of the file, in file order: 0 (no file: none), or -1 when it could
// not be read (lastDosError() set). A damaged record is passed over; a torn tail ends it.
int listRecords(std::string_view file, const Kind& kind, std::vector<Entry>& entries);

// The kept bytes of a listed record, checked against its CRC: 0, or -1 (gone, damaged or
// unreadable).
int readPayload(std::string_view file, const Kind& kind, const Entry& entry, uint8_t* payload);

// Writes the file again without that record, through a new file renamed over it. 0; 1
// when no record equal to entry stands at its offset any more (nothing changed); -1.
// The caller holds the data directory's exclusive lock.
int removeRecord(std::string_view file, std::string_view freshFile, const Kind& kind,
                 const Entry& entry);

// The header's pure parts, for readers and tests: fills entry (offset left alone) when
// the 64 bytes are a whole header of this kind.
bool parseHeader(const uint8_t* header, const Kind& kind, Entry& entry);
void formatHeader(const Item& item, const Kind& kind, uint8_t* header);
uint32_t crc32Of(const uint8_t* data, std::size_t size);

}  // namespace history
