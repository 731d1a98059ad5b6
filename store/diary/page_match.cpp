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

// The character bytes of a word with their 0x20 bit cleared: zero when all four cells hold
// a space or a NUL (the two blanks a page is mostly made of), whatever their colours.
uint64_t blankWordMask() {
    static constexpr uint8_t bytes[8] = {0xDF, 0, 0xDF, 0, 0xDF, 0, 0xDF, 0};
    uint64_t mask;
    std::memcpy(&mask, bytes, 8);
    return mask;
}

// The first match of a query that is not empty in one row.
PageMatch findInRow(const std::string& q, const uint8_t* cells, int row) {
    const uint64_t blankMask = blankWordMask();
    // A match never starts on a blank, and most rows are nothing but blanks: one pass of
    // word loads with no branch tells them apart, in four lanes so that the loads do not
    // wait on one another.
    std::array<uint64_t, 4> anyText{};
    for (int word = 0; word < kPageColumns / 4; word += 4)
        for (int lane = 0; lane < 4; ++lane) anyText[lane] |= loadWord(cells + 8 * (word + lane));
    if (((anyText[0] | anyText[1] | anyText[2] | anyText[3]) & blankMask) == 0) return PageMatch{};

    const uint8_t first = static_cast<uint8_t>(q[0]);
    const int lastStart = kPageColumns - static_cast<int>(q.size());
    for (int word = 0; 4 * word <= lastStart; ++word) {
        // Four blank cells at a time are passed over with one test.
        if ((loadWord(cells + 8 * word) & blankMask) == 0) continue;
        const int last = std::min(4 * word + 3, lastStart);
        for (int start = 4 * word; start <= last; ++start) {
            if (kFold[cells[2 * start]] != first) continue;
            const int end = matchFrom(q, cells, start);
            if (end >= 0) return PageMatch{true, row, start, end};
        }
    }
    return PageMatch{};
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
