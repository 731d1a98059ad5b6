// The diary store on disk: an index text file with one page key per line and an archive
// of fixed-size page records, record n belonging to index line n. No screen code here:
// paginex reads the store through these functions too.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dosfs.h"

inline constexpr std::string_view kDataDirName = "ARKIV";
inline constexpr std::string_view kDiaryIndexName = "ARKIV\\120ASD12.IND";
inline constexpr std::string_view kDiaryArchiveName = "ARKIV\\120ASD12.DAT";
inline constexpr std::string_view kIndexFileName = "120ASD12.IND";
inline constexpr std::string_view kArchiveFileName = "120ASD12.DAT";

inline constexpr int kPageRecordBytes = 3200;
inline constexpr int kPageKeyLength = 12;   // "ddmmyyyy.dat"
inline constexpr int kMonthKeyLength = 10;  // "mmyyyy.dat"
// The record is the image of screen rows 4 to 23, 80 cells of two bytes each.
inline constexpr int kPageFirstRow = 4;
inline constexpr int kPageLastRow = 23;
inline constexpr int kPageRows = 20;
inline constexpr int kPageColumns = 80;
// A blank cell of a fresh page: a space, white on blue.
inline constexpr uint8_t kBlankChar = 0x20;
inline constexpr uint8_t kBlankAttr = 0x1F;

// "%02d%02d%04d.dat" of day, month 1..12 and year.
std::string pageKey(int day, int month, int year);
// "%02d%04d.dat" of month 1..12 and year: a page key without its day.
std::string monthKey(int month, int year);

// Byte offset of record n, in 64 bits: line x 3200 passes 2^31 at line 671,089 and would
// wrap onto older records at 1,342,178.
constexpr int64_t recordOffset(int64_t lineNumber) {
    return lineNumber * kPageRecordBytes;
}

// Only a whole 12-character line equals a key; keys compare exactly, case included.
bool lineIsKey(std::string_view line, std::string_view key);
// The line is a 12-character page key of the month of monthKey.
bool lineInMonth(std::string_view line, std::string_view monthKey);
// The day digits of a 12-character line, or -1 when they are not two digits.
int lineDay(std::string_view line);

// Index bytes split into lines as they come, a line cut between two pieces joined again:
// the one reading of index lines, for a whole file and for what was appended to it. A
// line ends at LF, one CR before it dropped; lines are numbered from 0. Of a line longer
// than kIndexLineKept bytes only its first kIndexLineKept are kept and handed over (it is
// no key, whatever follows), so a damaged index costs no memory.
inline constexpr std::size_t kIndexLineKept = kPageKeyLength + 2;

struct IndexLineSplitter {
    std::array<char, kIndexLineKept> open{};  // the kept bytes of the line not yet ended
    std::size_t openLength = 0;
    bool hasOpen = false;  // bytes came after the last LF
    bool cut = false;      // the open line is longer than what is kept of it
    int64_t next = 0;      // the number of the next line to end
    bool regular = true;   // every line ended so far is 14 bytes, CR LF included: line n
                           // starts at byte 14 n

    // Hands visit(line, number) every line that ends in bytes; visit returns false to
    // stop. False when it stopped.
    template <class Visit>
    bool feed(const char* bytes, std::size_t count, Visit&& visit);
    // The open line as a last line without its end (its number is next).
    std::string_view openLine() const { return handed(open.data(), openLength, cut); }

    static std::string_view handed(const char* text, std::size_t length, bool cut) {
        if (!cut && length > 0 && text[length - 1] == '\r') --length;
        return std::string_view(text, length);
    }
    // Whether one of the 13 bytes at p is a line feed: two overlapping 8-byte words, each
    // tested for a zero byte once the line feeds are made zeros.
    static bool lineFeedIn13(const char* p) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        constexpr uint64_t kFeeds = 0x0A0A0A0A0A0A0A0Au;
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 5, 8);
        a ^= kFeeds;
        b ^= kFeeds;
        return (((a - kOnes) & ~a) | ((b - kOnes) & ~b)) & kHighs;
    }
    void keep(const char* from, const char* to) {
        hasOpen = true;
        std::size_t room = kIndexLineKept - openLength;
        std::size_t n = static_cast<std::size_t>(to - from);
        if (n > room) {
            cut = true;
            n = room;
        }
        std::memcpy(open.data() + openLength, from, n);
        openLength += n;
    }
};

template <class Visit>
bool IndexLineSplitter::feed(const char* bytes, std::size_t count, Visit&& visit) {
    const char* p = bytes;
    const char* const end = bytes + count;
    while (p < end) {
        // The common line first: a key and CR LF, 14 bytes, found without a search.
        if (!hasOpen && end - p >= 14 && p[13] == '\n' && p[12] == '\r' && !lineFeedIn13(p)) {
            const int64_t number = next++;
            const bool more = visit(std::string_view(p, kPageKeyLength), number);
            p += 14;
            if (!more) return false;
            continue;
        }
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf) {
            keep(p, end);
            return true;
        }
        std::string_view line;
        if (!hasOpen) {
            const std::size_t length = static_cast<std::size_t>(lf - p);
            regular = regular && length == kIndexLineKept - 1 && lf[-1] == '\r';
            line = length > kIndexLineKept ? handed(p, kIndexLineKept, true)
                                           : handed(p, length, false);
        } else {
            keep(p, lf);
            regular =
                regular && !cut && openLength == kIndexLineKept - 1 && open[openLength - 1] == '\r';
            line = openLine();
        }
        const int64_t number = next++;
        const bool more = visit(line, number);
        hasOpen = false;
        cut = false;
        openLength = 0;
        p = lf + 1;
        if (!more) return false;
    }
    return true;
}

// Calls visit(line, lineNumber) for every line of an open index from where it stands, in
// large reads, a last line without its end included; visit returns false to stop.
// Returns 0, or -1 on a read error (lastDosError() set). endsOpen, when given and the whole
// index was read: its last line has no line end.
int forEachIndexLine(DosFile& index,
                     const std::function<bool(std::string_view line, int64_t number)>& visit,
                     bool* endsOpen = nullptr);

struct IndexLookup {
    bool found = false;
    int64_t line = 0;       // the key's line when found
    int64_t lines = 0;      // lines read (all of them when not found)
    bool endsOpen = false;  // not found, and the last line has no line end (damaged)
};
// Looks key up in an open index: 0, or -1 on a read error.
int findKey(DosFile& index, std::string_view key, IndexLookup& result);
// Appends to line what ends the open index's last line, left without its end at byte
// length: CR LF, or LF alone after a CR already there (an end cut between its two bytes,
// which a second CR would turn into no key). 0, or -1 on a read error.
int closeOpenLine(DosFile& index, int64_t length, std::string& line);

// The page record's own names; the address book's record format has the same ones.
namespace diary {
// Reads record bytes from offset into record (kPageRecordBytes): the count read, short
// at the end of the file, or -1 when positioning or reading fails.
long readRecord(DosFile& archive, int64_t offset, uint8_t* record);
// Fills a record (kPageRecordBytes) from byte `from` on with blank cells.
void blankRecord(uint8_t* record, int from = 0);
}  // namespace diary
// Every cell a space in white on blue: what the month view counts as no page.
bool recordIsBlankPage(const uint8_t* record);
// Some character byte is not a space, whatever the colours.
bool recordHasText(const uint8_t* record);
