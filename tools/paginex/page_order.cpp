/*
 * Turns the digits of a page key into one integer that orders by date, sorts lists of pages by it,
 * and spells keys and titles back out. The year leads the value, so comparing integers compares
 * dates; datedKey undoes keyDateValue for the lines isDatedKey accepts. The overload for full
 * entries sorts a compact list of values and positions, then moves the entries into that order, so
 * both lists share one algorithm.
 */
#include "tools/paginex/page_order.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

int digit(char c) {
    return c - '0';
}

constexpr std::array<const char*, 12> kMonthNames = {
    "Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
    "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

}  // namespace

int32_t keyDateValue(std::string_view key) {
    // Too short a key counts as 0, ahead of real dates. "05091997.dat" gives 1997 x 10000 + 9 x
    // 100 + 5 = 19970905.
    if (key.size() < 8) return 0;
    int32_t day = digit(key[0]) * 10 + digit(key[1]);
    int32_t month = digit(key[2]) * 10 + digit(key[3]);
    int32_t year = digit(key[4]) * 1000 + digit(key[5]) * 100 + digit(key[6]) * 10 + digit(key[7]);
    return year * 10000 + month * 100 + day;
}

std::optional<int32_t> optionDateValue(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    int32_t day = digit(text[0]) * 10 + digit(text[1]);
    int32_t month = digit(text[3]) * 10 + digit(text[4]);
    int32_t year =
        digit(text[6]) * 1000 + digit(text[7]) * 100 + digit(text[8]) * 10 + digit(text[9]);
    return year * 10000 + month * 100 + day;
}

bool isDatedKey(std::string_view line) {
    if (line.size() != 12 || line.substr(8) != ".dat") return false;
    for (int i = 0; i < 8; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

std::array<char, 12> datedKey(int32_t value) {
    std::array<char, 12> key{};
    // value must lie in 0 to 99999999 for each place to be a digit. The 12 characters have no
    // closing NUL.
    const int32_t day = value % 100, month = value / 100 % 100, year = value / 10000;
    const int32_t digits[8] = {day / 10,    day % 10,        month / 10,     month % 10,
                               year / 1000, year / 100 % 10, year / 10 % 10, year % 10};
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>('0' + digits[i]);
    for (int i = 0; i < 4; ++i) key[8 + i] = ".dat"[i];
    return key;
}

void sortByDate(std::vector<PageEntry>& entries) {
    std::vector<PagePlace> places(entries.size());
    // Here line holds the position in entries, not the line in the index: it tells the loop below
    // which entry to move.
    for (size_t i = 0; i < entries.size(); ++i)
        places[i] = PagePlace{keyDateValue(entries[i].line), static_cast<uint32_t>(i)};
    sortByDate(places);
    std::vector<PageEntry> sorted;
    sorted.reserve(entries.size());
    for (const PagePlace& p : places) sorted.push_back(std::move(entries[p.line]));
    entries = std::move(sorted);
}

void sortByDate(std::span<PagePlace> places) {
    const size_t n = places.size();
    if (n < 2) return;
    // The smallest value of each block of 16 places, in a tree over the blocks: a quarter
    // of a byte a page, where a tree of every place would take more than the list.
    constexpr size_t kBlock = 16;
    constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
    const size_t blocks = (n + kBlock - 1) / kBlock;
    size_t size = 1;
    while (size < blocks) size *= 2;
    // Node x has children 2x and 2x + 1, and block b is leaf size + b. With 35 places there are 3
    // blocks and size is 4; the spare leaf 7 keeps kNone.
    std::vector<int32_t> tree(2 * size, kNone);
    auto blockMin = [&](size_t b) {
        int32_t m = kNone;
        for (size_t k = b * kBlock; k < std::min(n, (b + 1) * kBlock); ++k)
            m = std::min(m, places[k].value);
        return m;
    };
    for (size_t b = 0; b < blocks; ++b) tree[size + b] = blockMin(b);
    for (size_t x = size - 1; x > 0; --x) tree[x] = std::min(tree[2 * x], tree[2 * x + 1]);
    auto refresh = [&](size_t b) {
        size_t x = size + b;
        tree[x] = blockMin(b);
        for (x /= 2; x > 0; x /= 2) tree[x] = std::min(tree[2 * x], tree[2 * x + 1]);
    };
    // The smallest value of the blocks [from, blocks).
    auto smallestFrom = [&](size_t from) {
        int32_t m = kNone;
        // An odd l is a right child, whose parent also covers a block before the range, so it is
        // taken alone; an odd r likewise at the other end. For from = 1 of 3 blocks, nodes 5 and 6
        // are taken.
        for (size_t l = from + size, r = blocks + size; l < r; l /= 2, r /= 2) {
            if (l & 1) m = std::min(m, tree[l++]);
            if (r & 1) m = std::min(m, tree[--r]);
        }
        return m;
    };
    // The first block from `from` on whose smallest value is at most m (there is one).
    auto firstAtMost = [&](size_t from, int32_t m) {
        // Climbs to the largest subtree starting at this block, steps right until one holds a
        // value up to m, then goes down, left child first. m must come from smallestFrom with the
        // same start, or no subtree need match.
        size_t x = from + size;
        for (;;) {
            while (x % 2 == 0) x /= 2;
            if (tree[x] <= m) break;
            ++x;
        }
        while (x < size) {
            x *= 2;
            if (tree[x] > m) ++x;
        }
        return x - size;
    };

    // A block's entry in the tree is no longer asked once the sort has reached it: the
    // places of the current block are compared one by one.
    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t b = i / kBlock;
        size_t best = i;
        for (size_t k = i + 1; k < std::min(n, (b + 1) * kBlock); ++k)
            if (places[k].value < places[best].value) best = k;
        if (b + 1 < blocks) {
            const int32_t m = smallestFrom(b + 1);
            // On a tie the current block wins, as its place comes earlier; the strict comparison
            // above likewise keeps the first of equals.
            if (m < places[best].value) {
                const size_t block = firstAtMost(b + 1, m);
                best = block * kBlock;
                while (places[best].value != m) ++best;
            }
        }
        if (best == i) continue;
        // The swap makes the order differ from a stable sort: 5a, 5b, 3 becomes 3, 5b, 5a.
        std::swap(places[i], places[best]);
        // The later block lost its smallest value and took in a larger one, so its leaf and the
        // nodes above are recomputed.
        if (best / kBlock != b) refresh(best / kBlock);
    }
}

std::string pageTitle(std::string_view key) {
    int month = key.size() >= 4 ? digit(key[2]) * 10 + digit(key[3]) : 0;
    std::string title(key.substr(0, 2));
    title += ' ';
    // A month outside 1 to 12 must not index the table: "05131997.dat" gives "05 xxxxxxxx 1997".
    title += (month >= 1 && month <= 12) ? kMonthNames[month - 1] : "xxxxxxxx";
    title += ' ';
    if (key.size() >= 8) title += key.substr(4, 4);
    return title;
}
