// paginex's dates: the "gg/mm/aaaa" option, the page key's date and the order of pages.
// Input: lines of text; each is tried as an option date and as a page key, and all of them
// are sorted as index lines.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tools/paginex/page_order.h"

namespace {

bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The order the tool promises: a selection sort that swaps in the first of the smallest.
std::vector<PageEntry> selectionSorted(std::vector<PageEntry> entries) {
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (keyDateValue(entries[j].line) < keyDateValue(entries[smallest].line)) smallest = j;
        std::swap(entries[i], entries[smallest]);
    }
    return entries;
}

void checkOptionDate(std::string_view text) {
    std::optional<int32_t> value = optionDateValue(text);
    bool shaped = text.size() == 10 && text[2] == '/' && text[5] == '/';
    FUZZ_CHECK(value.has_value() == shaped);
    if (!value) return;
    // The option and the page key read the same digits as the same date.
    std::string key = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) +
                      std::string(text.substr(6, 4));
    FUZZ_CHECK(keyDateValue(key) == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<PageEntry> entries;
    std::string_view previousKey;
    int32_t previousValue = 0;
    while (!input.empty() && entries.size() < 256) {
        size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        checkOptionDate(line);
        // Keys of digits compare as numbers exactly as year, month and day do.
        if (line.size() >= 8 && allDigits(line.substr(0, 8))) {
            std::string_view key = line.substr(0, 8);
            int32_t value = keyDateValue(key);
            if (!previousKey.empty()) {
                auto ymd = [](std::string_view k) {
                    return std::string(k.substr(4, 4)) + std::string(k.substr(2, 2)) +
                           std::string(k.substr(0, 2));
                };
                FUZZ_CHECK((value < previousValue) == (ymd(key) < ymd(previousKey)));
                FUZZ_CHECK((value == previousValue) == (ymd(key) == ymd(previousKey)));
            }
            previousKey = key;
            previousValue = value;
        }
        entries.push_back({std::string(line), static_cast<int32_t>(entries.size() * 3200)});
    }

    std::vector<PageEntry> sorted = entries;
    sortByDate(sorted);
    std::vector<PageEntry> expected = selectionSorted(entries);
    FUZZ_CHECK(sorted.size() == expected.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        FUZZ_CHECK(sorted[i].line == expected[i].line);
        FUZZ_CHECK(sorted[i].offset == expected[i].offset);
    }
    return 0;
}
