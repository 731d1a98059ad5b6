#include "store/diary/page_match.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "store/diary/store_format.h"

namespace {

// Written out by hand: iconv folds Unicode, not CP437 bytes, and the table is one lookup
// per cell on the century scan.
constexpr std::array<uint8_t, 256> makeFoldTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 'a');
    t[0x00] = ' ';
    t[0xFF] = ' ';  // no-break space
    struct Fold {
        uint8_t from, to;
    };
    constexpr Fold folds[] = {
        {0x80, 'c'},  {0x87, 'c'},                                         // Ç ç
        {0x81, 'u'},  {0x96, 'u'}, {0x97, 'u'}, {0x9A, 'u'}, {0xA3, 'u'},  // ü û ù Ü ú
        {0x82, 'e'},  {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x90, 'e'},  // é ê ë è É
        {0x83, 'a'},  {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},               // â ä à å
        {0x8E, 'a'},  {0x8F, 'a'}, {0xA0, 'a'},                            // Ä Å á
        {0x8B, 'i'},  {0x8C, 'i'}, {0x8D, 'i'}, {0xA1, 'i'},               // ï î ì í
        {0x93, 'o'},  {0x94, 'o'}, {0x95, 'o'}, {0x99, 'o'}, {0xA2, 'o'},  // ô ö ò Ö ó
        {0x98, 'y'},                                                       // ÿ
        {0xA4, 'n'},  {0xA5, 'n'},                                         // ñ Ñ
        {0x92, 0x91},                                                      // Æ -> æ
        {0xE4, 0xE5},                                                      // Σ -> σ
        {0xE8, 0xED},                                                      // Φ -> φ
    };
    for (const Fold& f : folds) t[f.from] = f.to;
    return t;
}

constexpr std::array<uint8_t, 256> kFold = makeFoldTable();

// The match of query from cell `start` of the row, whose first cell already matched:
// the cell after its last, or -1.
int matchFrom(const std::string& q, const uint8_t* cells, int start) {
    int at = start + 1;
    for (std::size_t i = 1; i < q.size(); ++i) {
        if (at >= kPageColumns) return -1;
        uint8_t want = static_cast<uint8_t>(q[i]);
        if (kFold[cells[2 * at]] != want) return -1;
        ++at;
        // A query blank takes the whole run of blanks; the next query character is not a
        // blank, so taking them all never loses a match.
        if (want == ' ')
            while (at < kPageColumns && kFold[cells[2 * at]] == ' ') ++at;
    }
    return at;
}

// A word of four cells (eight bytes): character, colour, character, colour, ...
uint64_t loadWord(const uint8_t* cells) {
    uint64_t word;
    std::memcpy(&word, cells, 8);
    return word;
}

// A word of `charByte` in each character byte and `attrByte` in each colour byte, built
// from bytes so that it holds on any byte order.
uint64_t cellsWord(uint8_t charByte, uint8_t attrByte) {
    const uint8_t bytes[8] = {charByte, attrByte, charByte, attrByte,
                              charByte, attrByte, charByte, attrByte};
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Nonzero when some byte of v is zero: a borrow only ever runs on from a zero byte, so a
// false mark never stands alone.
uint64_t anyZeroByte(uint64_t v) {
    return (v - cellsWord(1, 1)) & ~v & cellsWord(0x80, 0x80);
}

// A word of four cells with its character bytes compared with `charByte`: nonzero when one
// of them equals it.
uint64_t anyCharIs(uint64_t chars, uint64_t charByte) {
    // The colour bytes, cleared in `chars`, are made 1 so that only a character can be zero.
    return anyZeroByte((chars ^ charByte) | cellsWord(0, 1));
}

// The character bytes that fold to a query's first character (never a blank): at most two
// below 0x80, and whether any at or above it does.
struct FirstBytes {
    uint8_t low = 0, otherLow = 0;
    bool high = false;
};

constexpr std::array<FirstBytes, 256> makeFirstBytes() {
    std::array<FirstBytes, 256> t{};
    for (int f = 0; f < 256; ++f) {
        FirstBytes& fb = t[f];
        fb.low = fb.otherLow = static_cast<uint8_t>(f);
        bool seenLow = false;
        for (int b = 0; b < 256; ++b) {
            if (kFold[b] != f) continue;
            if (b >= 0x80) {
                fb.high = true;
            } else if (!seenLow) {
                fb.low = fb.otherLow = static_cast<uint8_t>(b);
                seenLow = true;
            } else {
                fb.otherLow = static_cast<uint8_t>(b);
            }
        }
    }
    return t;
}

constexpr std::array<FirstBytes, 256> kFirstBytes = makeFirstBytes();

// The first match of a query that is not empty in a row with some text. Kept apart so
// that a blank row's early way out carries none of its set-up.
[[gnu::noinline]] PageMatch scanRow(const std::string& q, const uint8_t* cells, int row) {
    const uint8_t first = static_cast<uint8_t>(q[0]);
    const FirstBytes& fb = kFirstBytes[first];
    const uint64_t charMask = cellsWord(0xFF, 0);
    const uint64_t low = cellsWord(fb.low, 0), otherLow = cellsWord(fb.otherLow, 0);
    const uint64_t high = fb.high ? cellsWord(0x80, 0) : 0;
    const int lastStart = kPageColumns - static_cast<int>(q.size());
    for (int word = 0; 4 * word <= lastStart; ++word) {
        // Four cells at a time, none of which can start a match, are passed over with a
        // few operations and one branch.
        const uint64_t chars = loadWord(cells + 8 * word) & charMask;
        if ((anyCharIs(chars, low) | anyCharIs(chars, otherLow) | (chars & high)) == 0) continue;
        const int last = std::min(4 * word + 3, lastStart);
        for (int start = 4 * word; start <= last; ++start) {
            if (kFold[cells[2 * start]] != first) continue;
            const int end = matchFrom(q, cells, start);
            if (end >= 0) return PageMatch{true, row, start, end};
        }
    }
    return PageMatch{};
}

// The first match of a query that is not empty in one row.
PageMatch findInRow(const std::string& q, const uint8_t* cells, int row) {
    // A match never starts on a blank, and most rows are nothing but blanks: one pass of
    // word loads with no branch tells them apart, in four lanes so that the loads do not
    // wait on one another. Clearing the 0x20 bit leaves nothing of a space or a NUL.
    std::array<uint64_t, 4> anyText{};
    for (int word = 0; word < kPageColumns / 4; word += 4)
        for (int lane = 0; lane < 4; ++lane) anyText[lane] |= loadWord(cells + 8 * (word + lane));
    if (((anyText[0] | anyText[1] | anyText[2] | anyText[3]) & cellsWord(0xDF, 0)) == 0)
        return PageMatch{};
    return scanRow(q, cells, row);
}

}  // namespace

uint8_t foldChar(uint8_t c) {
    return kFold[c];
}

PageQuery makePageQuery(std::string_view text) {
    PageQuery query;
    bool pendingBlank = false;
    for (char ch : text) {
        uint8_t f = kFold[static_cast<uint8_t>(ch)];
        if (f == ' ') {
            pendingBlank = !query.folded.empty();
            continue;
        }
        if (pendingBlank) query.folded += ' ';
        pendingBlank = false;
        query.folded += static_cast<char>(f);
    }
    return query;
}

PageMatch matchRow(const PageQuery& query, const uint8_t* cells, int row) {
    return query.empty() ? PageMatch{} : findInRow(query.folded, cells, row);
}

PageMatch matchPage(const PageQuery& query, const uint8_t* record) {
    if (query.empty()) return PageMatch{};
    for (int row = 0; row < kPageRows; ++row) {
        PageMatch m = findInRow(query.folded, record + 2 * kPageColumns * row, row);
        if (m.found) return m;
    }
    return PageMatch{};
}
