// The pages paginex converts: their date values, their order and their titles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct PageEntry {
    std::string line;  // the index line; its first 12 characters are the page key
    int64_t offset;    // its record in the archive, line number x 3200 (never wraps)
};

// A selected page as the list holds it, 8 bytes: a list of millions stays smaller than the
// index it came from. The key of a dated line is its value written out again.
struct PagePlace {
    int32_t value;  // keyDateValue of its key
    uint32_t line;  // its line in the index
};

// A line of eight digits and ".dat": the key datedKey gives back from its value.
bool isDatedKey(std::string_view line);
std::array<char, 12> datedKey(int32_t value);

// year x 10000 + month x 100 + day from the digits of "ddmmyyyy...", each digit being its
// character code minus that of '0' (nothing checks that they are digits).
int32_t keyDateValue(std::string_view key);
// "gg/mm/aaaa": the same value (any value, digits or not), or nothing when the text is not
// 10 characters with '/' at its third and sixth.
std::optional<int32_t> optionDateValue(std::string_view text);

// Smallest date first, in exactly the order a selection sort gives (for each position the
// first of the smallest later entries is swapped in), in O(n log n).
void sortByDate(std::vector<PageEntry>& entries);
// The same on the compact list, within its own 8 bytes a page and about one more.
void sortByDate(std::span<PagePlace> places);

// "05 Settembre 1997" from the key "05091997.dat" (CP437).
std::string pageTitle(std::string_view key);
