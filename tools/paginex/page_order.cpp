/*
 * Turns the digits of a page key, or of a typed date, into one integer that grows with the
 * calendar, so keys and typed limits compare directly. The sort works on these values, computed
 * once, and moves each value along with its entry. Titles are spelled from the same key positions.
 */
#include "tools/paginex/page_order.h"

#include <array>
#include <utility>

namespace {

int digit(char c) {
    return c - '0';
}

constexpr std::array<const char*, 12> kMonthNames = {
    "Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
    "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

}  // namespace

// "05091997.dat" gives 1997 * 10000 + 9 * 100 + 5 = 19970905. A key shorter than 8 characters
// gives 0, below the value of any real date.
int32_t keyDateValue(std::string_view key) {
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

void sortByDate(std::vector<PageEntry>& entries) {
    const size_t n = entries.size();
    if (n < 2) return;
    std::vector<int32_t> value(n);
    for (size_t i = 0; i < n; ++i) value[i] = keyDateValue(entries[i].line);

    // A segment tree of positions holding the first position of the smallest value.
    size_t size = 1;
    while (size < n) size *= 2;
    constexpr size_t none = static_cast<size_t>(-1);
    std::vector<size_t> tree(2 * size, none);
    // On equal values the left position wins, which is what makes the result the first of the
    // smallest. The none entries fill the leaves past n and lose to any position.
    auto better = [&](size_t left, size_t right) {  // left lies before right
        if (left == none) return right;
        if (right == none) return left;
        return value[right] < value[left] ? right : left;
    };
    for (size_t i = 0; i < n; ++i) tree[size + i] = i;
    for (size_t i = size - 1; i > 0; --i) tree[i] = better(tree[2 * i], tree[2 * i + 1]);
    auto update = [&](size_t position) {
        for (size_t i = (position + size) / 2; i > 0; i /= 2)
            tree[i] = better(tree[2 * i], tree[2 * i + 1]);
    };
    // Searches the positions from "from" to n - 1. Pieces found at the right end arrive from right
    // to left, so they are gathered apart and each new one is put before the earlier ones.
    auto firstSmallest = [&](size_t from) {
        size_t left = none, right = none;
        for (size_t l = from + size, r = n + size; l < r; l /= 2, r /= 2) {
            if (l & 1) left = better(left, tree[l++]);
            if (r & 1) right = better(tree[--r], right);
        }
        return better(left, right);
    };

    // A swap can carry an entry past others of the same date: values 2, 2, 1 end with the two 2s
    // exchanged. A stable sort would give another order.
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t j = firstSmallest(i);
        if (j == i) continue;
        std::swap(entries[i], entries[j]);
        std::swap(value[i], value[j]);
        update(i);
        update(j);
    }
}

std::string pageTitle(std::string_view key) {
    int month = key.size() >= 4 ? digit(key[2]) * 10 + digit(key[3]) : 0;
    std::string title(key.substr(0, 2));
    title += ' ';
    title += (month >= 1 && month <= 12) ? kMonthNames[month - 1] : "xxxxxxxx";
    title += ' ';
    if (key.size() >= 8) title += key.substr(4, 4);
    return title;
}
