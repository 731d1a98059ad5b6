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

// The lane test below takes the two forms of a letter as one byte with the 0x20 bit set: so
// every byte that is no blank must pass the test made for its own folded form.
constexpr uint8_t caseBitOf(const FirstBytes& fb) {
    return fb.otherLow == (fb.low ^ 0x20) ? 0x20 : 0;
}
constexpr bool everyByteStartsItsOwnFold() {
    for (int b = 0; b < 256; ++b) {
        if (kFold[b] == ' ') continue;
        const FirstBytes& fb = kFirstBytes[kFold[b]];
        const uint8_t target = fb.low | caseBitOf(fb);
        if (target == 0xFF) return false;  // a colour byte would pass
        if (b >= 0x80 ? !fb.high : (b | caseBitOf(fb)) != target) return false;
    }
    return true;
}
static_assert(everyByteStartsItsOwnFold());

// A row is read 32 bytes (16 cells) at a time, through the compilers' vector types: one
// text for every machine, in registers of that width where it has them and in halves where
// it does not. No function takes or returns a lane by value, so no call depends on the
// width.
typedef uint8_t Lane __attribute__((vector_size(32)));
typedef int8_t SignedLane __attribute__((vector_size(32)));
constexpr int kLaneBytes = static_cast<int>(sizeof(Lane));
constexpr int kLaneCells = kLaneBytes / 2;
constexpr int kRowLanes = kPageColumns / kLaneCells;
static_assert(kPageColumns % kLaneCells == 0);

[[gnu::always_inline]] inline void loadLane(Lane& lane, const uint8_t* cells, int l) {
    std::memcpy(&lane, cells + kLaneBytes * l, sizeof lane);
}

// 0xFF in each character byte of a lane, 0 in each colour byte.
constexpr std::array<uint8_t, kLaneBytes> makeCharBytes() {
    std::array<uint8_t, kLaneBytes> t{};
    for (int i = 0; i < kLaneBytes; i += 2) t[i] = 0xFF;
    return t;
}
constexpr std::array<uint8_t, kLaneBytes> kCharBytes = makeCharBytes();

[[gnu::always_inline]] inline void fill(Lane& lane, uint8_t byte) {
    lane = Lane{} + byte;
}

[[gnu::always_inline]] inline bool anyByte(const Lane& lane) {
    uint64_t words[kLaneBytes / 8];
    std::memcpy(words, &lane, sizeof words);
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    return any != 0;
}

// A query's first character, looked for a lane at a time: a character byte that, with
// `set` added, equals `target` (the two cases of a letter, or the one byte of any other),
// or has its top bit, when a byte above 0x7F folds to the first character too. Colour bytes
// never pass (`set` makes them 0xFF, which folds to a blank). Each cell of a lane that
// passes is then checked against the fold table.
struct QueryScan {
    const std::string& q;
    uint8_t first;
    int lastStart;  // the last cell a match can start at
    Lane set, target, high, chars;

    explicit QueryScan(const std::string& query)
        : q(query),
          first(static_cast<uint8_t>(query[0])),
          lastStart(kPageColumns - static_cast<int>(query.size())) {
        const FirstBytes& fb = kFirstBytes[first];
        const uint8_t caseBit = caseBitOf(fb);
        Lane charBytes;
        std::memcpy(&charBytes, kCharBytes.data(), sizeof charBytes);
        fill(set, caseBit);
        set |= ~charBytes;
        fill(target, fb.low | caseBit);
        fill(high, fb.high ? 0x80 : 0);
        high &= charBytes;
        // Clearing the 0x20 bit leaves nothing of a space or a NUL.
        fill(chars, 0xDF);
        chars &= charBytes;
    }
};

// The character bytes of a row, ORed lane by lane (with the 0x20 bit cleared, which leaves
// nothing of a space or a NUL): all zero in a row of blanks. Most rows are nothing but
// blanks, and a match never starts on one.
[[gnu::always_inline]] inline void rowText(Lane& text, const QueryScan& scan,
                                           const uint8_t* cells) {
    Lane any{};
#pragma GCC unroll 8
    for (int l = 0; l < kRowLanes; ++l) {
        Lane lane;
        loadLane(lane, cells, l);
        any |= lane;
    }
    text = any & scan.chars;
}

// The first match in a row with text: one pass finds the lanes where the first character
// may stand, and their cells are tried in order.
[[gnu::always_inline]] inline PageMatch scanRow(const QueryScan& scan, const uint8_t* cells,
                                                int row) {
    std::array<Lane, kRowLanes> starts;
    Lane anyStart{};
#pragma GCC unroll 8
    for (int l = 0; l < kRowLanes; ++l) {
        Lane lane;
        loadLane(lane, cells, l);
        starts[l] = Lane(((lane | scan.set) == scan.target) | (SignedLane(lane & scan.high) < 0));
        anyStart |= starts[l];
    }
    if (!anyByte(anyStart)) return PageMatch{};
    for (int l = 0; l < kRowLanes && kLaneCells * l <= scan.lastStart; ++l) {
        if (!anyByte(starts[l])) continue;
        const int last = std::min(kLaneCells * l + kLaneCells - 1, scan.lastStart);
        for (int start = kLaneCells * l; start <= last; ++start) {
            if (kFold[cells[2 * start]] != scan.first) continue;
            const int end = matchFrom(scan.q, cells, start);
            if (end >= 0) return PageMatch{true, row, start, end};
        }
    }
    return PageMatch{};
}

// Rows taken together for the test for text, so that a page of blank rows costs one test
// per group.
constexpr int kRowGroup = 4;
static_assert(kPageRows % kRowGroup == 0);

// Built twice where the machine may have 32-byte vectors, and the one that fits is chosen
// as the program is loaded (within this file, where every compiler finds the choice).
#if defined(__x86_64__) && defined(__ELF__)
#define WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_CLONES
#endif

WIDE_CLONES PageMatch firstInRow(const std::string& q, const uint8_t* cells, int row) {
    const QueryScan scan(q);
    Lane text;
    rowText(text, scan, cells);
    return anyByte(text) ? scanRow(scan, cells, row) : PageMatch{};
}

WIDE_CLONES PageMatch firstInPage(const std::string& q, const uint8_t* record) {
    const QueryScan scan(q);
    constexpr int kRowBytes = 2 * kPageColumns;
    for (int group = 0; group < kPageRows; group += kRowGroup) {
        const uint8_t* cells = record + kRowBytes * group;
        std::array<Lane, kRowGroup> text;
        Lane any{};
        for (int r = 0; r < kRowGroup; ++r) {
            rowText(text[r], scan, cells + kRowBytes * r);
            any |= text[r];
        }
        if (!anyByte(any)) continue;
        for (int r = 0; r < kRowGroup; ++r) {
            if (!anyByte(text[r])) continue;
            PageMatch m = scanRow(scan, cells + kRowBytes * r, group + r);
            if (m.found) return m;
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
    return query.empty() ? PageMatch{} : firstInRow(query.folded, cells, row);
}

PageMatch matchPage(const PageQuery& query, const uint8_t* record) {
    return query.empty() ? PageMatch{} : firstInPage(query.folded, record);
}
