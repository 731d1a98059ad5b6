/*
 * Keeps a file of equal-sized records, each a header and a payload with a CRC-32 of its own.
 * appendRecords adds a batch behind the last whole record, and listRecords turns the headers into
 * entries. readPayload and removeRecord take such an entry back and first check that its record
 * still stands at its offset. A removal moves the later records forward, so entries listed before
 * it have to be listed again.
 */
#include "store/history/history_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/dosfs.h"

namespace history {
namespace {

// Header layout by byte offset. The header's CRC stands at 60 and covers bytes 0 to 59, unused
// ones included, so moving a field makes existing records unreadable.
constexpr std::size_t kTagBytes = 4;
constexpr std::size_t kTimeAt = kTagBytes + kSubjectBytes;  // 16
constexpr std::size_t kTimeBytes = 14;
constexpr std::size_t kOriginAt = kTimeAt + kTimeBytes;  // 30
constexpr std::size_t kLengthAt = 52;
constexpr std::size_t kPayloadCrcAt = 56;
constexpr std::size_t kHeaderCrcAt = 60;
static_assert(kOriginAt + kOriginBytes <= kLengthAt);

Clock gClock = nullptr;
std::string gOrigin = "velmora";

Stamp hostNow() {
    time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: 124 and 4 become 2024 and 5.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Low byte first on any host: 0x01020304 is stored as 04 03 02 01. getNumber reads it back from
// the high end.
void putNumber(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getNumber(const uint8_t* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// Blank-padded (or cut) into a field.
void putText(uint8_t* at, std::size_t size, std::string_view text) {
    std::fill(at, at + size, ' ');
    std::copy_n(text.begin(), std::min(size, text.size()), at);
}

// The padding cannot be told from spaces that ended the text itself, so both go; a field of spaces
// gives an empty string.
std::string getText(const uint8_t* at, std::size_t size) {
    while (size > 0 && at[size - 1] == ' ') --size;
    return std::string(reinterpret_cast<const char*>(at), size);
}

// Digits only, and a number in range.
bool getDigits(const uint8_t* at, int count, int low, int high, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (at[i] < '0' || at[i] > '9') return false;
        value = value * 10 + (at[i] - '0');
    }
    return value >= low && value <= high;
}

std::size_t recordBytes(const Kind& kind) {
    return kHeaderBytes + kind.payloadBytes;
}

// Only a backslash divides: "A\B.DAT" gives "A", and a bare name gives ".", the current directory.
std::string directoryOf(std::string_view file) {
    std::size_t slash = file.rfind('\\');
    return std::string(slash == std::string_view::npos ? "." : file.substr(0, slash));
}

// The record at offset is whole: its header parses and its kept bytes match their CRC.
bool wholeRecordAt(DosFile& f, const Kind& kind, int64_t offset, std::vector<uint8_t>& buffer,
                   Entry& entry) {
    // Resizing to the same size reuses the memory when removeRecord calls this in a loop. entry
    // may already be overwritten when the payload's CRC fails, so it counts only after true.
    buffer.resize(recordBytes(kind));
    if (f.seek(offset) != 0) return false;
    if (f.read(buffer.data(), buffer.size()) != static_cast<long>(buffer.size())) return false;
    if (!parseHeader(buffer.data(), kind, entry)) return false;
    entry.offset = offset;
    return crc32Of(buffer.data() + kHeaderBytes, kind.payloadBytes) == entry.payloadCrc;
}

// A write failure on a disk without room for what was being added.
AppendResult writeFailure(std::string_view file, std::size_t adding) {
    // Taken before the free space is asked for, so that a DOS error set by that call cannot
    // replace the one that explains the failure.
    int number = lastDosError();
    int64_t freeBytes = hostFreeBytes(directoryOf(file));
    setLastDosError(number ? number : kDosWriteError);
    return freeBytes >= 0 && freeBytes < static_cast<int64_t>(adding) ? AppendResult::noSpace
                                                                      : AppendResult::failed;
}

}  // namespace

void setClock(Clock clock) {
    gClock = clock;
}

Stamp now() {
    return gClock ? gClock() : hostNow();
}

void setOrigin(std::string_view origin) {
    gOrigin = std::string(origin.substr(0, kOriginBytes));
}

// The view points into gOrigin, so it must not be held across a call of setOrigin.
std::string_view origin() {
    return gOrigin;
}

uint32_t crc32Of(const uint8_t* data, std::size_t size) {
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

void formatHeader(const Item& item, const Kind& kind, uint8_t* header) {
    std::fill(header, header + kHeaderBytes, 0);
    putText(header, kTagBytes, kind.tag);
    putText(header + kTagBytes, kSubjectBytes, item.subject);
    char time[kTimeBytes + 1];
    const Stamp& s = item.when;
    // Clamping holds each field to its width, 14 digits in all: year 12345 is written as 9999. It
    // does not make a valid date; parseHeader takes only months 1 to 12, so the caller must pass a
    // real time.
    std::snprintf(time, sizeof time, "%04d%02d%02d%02d%02d%02d", std::clamp(s.year, 0, 9999),
                  std::clamp(s.month, 0, 99), std::clamp(s.day, 0, 99), std::clamp(s.hour, 0, 99),
                  std::clamp(s.minute, 0, 99), std::clamp(s.second, 0, 99));
    std::copy_n(time, kTimeBytes, header + kTimeAt);
    putText(header + kOriginAt, kOriginBytes, item.origin);
    putNumber(header + kLengthAt, static_cast<uint32_t>(kind.payloadBytes));
    putNumber(header + kPayloadCrcAt, crc32Of(item.payload, kind.payloadBytes));
    // Comes last, since it covers all the fields written above.
    putNumber(header + kHeaderCrcAt, crc32Of(header, kHeaderCrcAt));
}

bool parseHeader(const uint8_t* header, const Kind& kind, Entry& entry) {
    if (getNumber(header + kHeaderCrcAt) != crc32Of(header, kHeaderCrcAt)) return false;
    if (!std::equal(kind.tag.begin(), kind.tag.end(), header)) return false;
    if (getNumber(header + kLengthAt) != kind.payloadBytes) return false;
    const uint8_t* t = header + kTimeAt;
    // Parsed into a local first, because getDigits leaves a part-built number behind when it
    // fails; entry is touched only once the whole header has passed.
    Stamp s;
    if (!getDigits(t, 4, 0, 9999, s.year) || !getDigits(t + 4, 2, 1, 12, s.month) ||
        !getDigits(t + 6, 2, 1, 31, s.day) || !getDigits(t + 8, 2, 0, 23, s.hour) ||
        !getDigits(t + 10, 2, 0, 59, s.minute) || !getDigits(t + 12, 2, 0, 60, s.second))
        return false;
    entry.subject = getText(header + kTagBytes, kSubjectBytes);
    entry.when = s;
    entry.origin = getText(header + kOriginAt, kOriginBytes);
    entry.payloadCrc = getNumber(header + kPayloadCrcAt);
    return true;
}

AppendResult appendRecords(std::string_view file, const Kind& kind, std::span<const Item> items) {
    if (items.empty()) return AppendResult::appended;
    const std::size_t size = recordBytes(kind);
    // The batch is laid out in memory so that it goes to the file in one write and one sync.
    std::vector<uint8_t> out(items.size() * size);
    for (std::size_t i = 0; i < items.size(); ++i) {
        formatHeader(items[i], kind, out.data() + i * size);
        std::copy_n(items[i].payload, kind.payloadBytes, out.data() + i * size + kHeaderBytes);
    }

    const bool existed = fileExists(file);
    DosFile f;
    if (f.open(file, existed ? FileMode::updateBinary : FileMode::writeBinary) != 0)
        return AppendResult::failed;
    const int64_t length = f.size();
    if (length < 0) return AppendResult::failed;
    // A torn tail (a write cut short) goes; so does a last record that is not whole (a
    // length that reached the disk before the bytes did).
    int64_t end = length - length % static_cast<int64_t>(size);
    // With records of 100 bytes and a length of 1030, end is 1000 and the record at 900 is tested;
    // if it is not whole, end becomes 900. Earlier records are not looked at.
    if (end > 0) {
        std::vector<uint8_t> last;
        Entry entry;
        if (!wholeRecordAt(f, kind, end - static_cast<int64_t>(size), last, entry))
            end -= static_cast<int64_t>(size);
    }
    if ((end != length && f.truncate(end) != 0) || f.seek(end) != 0 ||
        f.write(out.data(), out.size()) != 0 || f.sync() != 0) {
        // The error is read before truncate can change it. Cutting back to end then takes away
        // whatever part of the batch was written.
        AppendResult result = writeFailure(file, out.size());
        f.truncate(end);
        return result;
    }
    if (f.close() != 0) return writeFailure(file, out.size());
    // A new file's name reaches the device too.
    if (!existed && syncDirectory(directoryOf(file)) != 0) return AppendResult::failed;
    return AppendResult::appended;
}

// Only headers are checked here; a payload is tested against its CRC when readPayload fetches it.
// A missing file is an empty list, not an error.
int listRecords(std::string_view file, const Kind& kind, std::vector<Entry>& entries) {
    entries.clear();
    DosFile f;
    if (f.open(file, FileMode::readBinary) != 0) {
        if (lastDosError() != kDosFileNotFound && lastDosError() != kDosPathNotFound) return -1;
        setLastDosError(0);
        return 0;
    }
    const int64_t length = f.size();
    if (length < 0) return -1;
    // Whole records in large reads: one system call for hundreds of records costs less
    // than one for each header, even with the kept bytes read along.
    const auto size = static_cast<int64_t>(recordBytes(kind));
    // About 1 MiB a read: records of 4096 bytes come 256 at a time, and a record larger than 1 MiB
    // still comes one at a time.
    const int64_t perRead = std::max<int64_t>(1, (int64_t{1} << 20) / size);
    std::vector<uint8_t> chunk(static_cast<std::size_t>(perRead * size));
    entries.reserve(static_cast<std::size_t>(length / size));
    for (int64_t at = 0; at + size <= length;) {
        const int64_t want = std::min(perRead, (length - at) / size) * size;
        long got = f.read(chunk.data(), static_cast<std::size_t>(want));
        if (got < 0) return -1;
        for (int64_t in = 0; in + size <= got; in += size) {
            Entry entry;
            // The fixed record size keeps the next record's place known, so one bad header costs
            // only its own record.
            if (!parseHeader(chunk.data() + in, kind, entry)) continue;
            entry.offset = at + in;
            entries.push_back(std::move(entry));
        }
        if (got < want) break;  // the file ended sooner than its length said
        at += want;
    }
    setLastDosError(0);
    return 0;
}

int readPayload(std::string_view file, const Kind& kind, const Entry& entry, uint8_t* payload) {
    DosFile f;
    if (f.open(file, FileMode::readBinary) != 0) return -1;
    std::vector<uint8_t> buffer;
    Entry found;
    // The entry may come from an older listing; comparing it with what is found refuses another
    // record that has since moved to this offset.
    if (!wholeRecordAt(f, kind, entry.offset, buffer, found) || found != entry) return -1;
    std::copy_n(buffer.data() + kHeaderBytes, kind.payloadBytes, payload);
    return 0;
}

// Returns 0 when removed, 1 when the file or that record is not there, -1 on failure. The other
// records are copied to freshFile, which then takes the file's name; it belongs in the same
// directory, the only one synced afterwards.
int removeRecord(std::string_view file, std::string_view freshFile, const Kind& kind,
                 const Entry& entry) {
    DosFile in;
    if (in.open(file, FileMode::readBinary) != 0)
        return lastDosError() == kDosFileNotFound ? 1 : -1;
    std::vector<uint8_t> buffer;
    Entry found;
    if (!wholeRecordAt(in, kind, entry.offset, buffer, found) || found != entry) return 1;
    const int64_t length = in.size();
    DosFile out;
    if (out.open(freshFile, FileMode::writeBinary) != 0) return -1;
    auto abandon = [&] {
        out.close();
        deleteFile(freshFile);
        return -1;
    };
    const auto size = static_cast<int64_t>(recordBytes(kind));
    // What was not whole goes with it: no reader could take it anyway.
    for (int64_t at = 0; at + size <= length; at += size) {
        // With records of 100 bytes, removing the one at 200 puts the one from 300 in its place.
        if (at == entry.offset || !wholeRecordAt(in, kind, at, buffer, found)) continue;
        if (out.write(buffer.data(), buffer.size()) != 0) return abandon();
    }
    // The copy must be on the device before the rename, or a crash could leave the file's name on
    // incomplete contents.
    if (out.sync() != 0 || out.close() != 0) return abandon();
    in.close();
    if (std::rename(hostPath(freshFile).c_str(), hostPath(file).c_str()) != 0) {
        deleteFile(freshFile);
        // std::rename reports through errno, so the DOS error is set by hand.
        setLastDosError(kDosWriteError);
        return -1;
    }
    // A -1 from here comes after the rename: the record is already gone from the file, but the new
    // name may not have reached the device.
    return syncDirectory(directoryOf(file)) == 0 ? 0 : -1;
}

}  // namespace history
