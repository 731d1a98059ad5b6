/*
 * Checks how keys of the form DDMMYYYY.dat become comparable dates, titles and a sorted list. A
 * date is held as year * 10000 + month * 100 + day, so plain integer order is date order. Both
 * sorts are compared entry by entry with a quadratic selection sort written out here, because the
 * order of equal dates is part of what must hold.
 */
#include "tools/paginex/page_order.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace {

TEST(PageOrder, DateValues) {
    EXPECT_EQ(keyDateValue("05091997.dat"), 19970905);
    EXPECT_EQ(keyDateValue("31122001.dat"), 20011231);
    EXPECT_EQ(optionDateValue("10/03/1997"), 19970310);
    EXPECT_EQ(optionDateValue("32/13/1997"), 19971332);              // compared, never checked
    // A blank counts as ' ' - '0' = -16, so the year " 997" is -16000 + 997 = -15003.
    EXPECT_EQ(optionDateValue("10/03/ 997"), -15003 * 10000 + 310);  // nor its digits
    // These miss the shape of ten characters with slashes at indexes 2 and 5; in 10/031/997 only
    // the second slash is misplaced.
    for (const char* bad : {"1/3/1997", "10-03-1997", "10/03/19970", "10/031/997", ""})
        EXPECT_EQ(optionDateValue(bad), std::nullopt) << bad;
}

TEST(PageOrder, Titles) {
    EXPECT_EQ(pageTitle("05091997.dat"), "05 Settembre 1997");
    EXPECT_EQ(pageTitle("01011997.dat"), "01 Gennaio 1997");
    EXPECT_EQ(pageTitle("31122001.dat"), "31 Dicembre 2001");
    EXPECT_EQ(pageTitle("01131997.dat"), "01 xxxxxxxx 1997");
    EXPECT_EQ(pageTitle("01001997.dat"), "01 xxxxxxxx 1997");
}

// The order a selection sort of the list gives, written the plain way.
void selectionSort(std::vector<PageEntry>& e) {
    // Written as i + 1 < size() because size() - 1 would wrap on an empty list.
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < e.size(); ++j)
            if (keyDateValue(e[j].line) < keyDateValue(e[best].line)) best = j;
        // The swap can carry an entry past its equals: 2a 2b 1 becomes 1 2b 2a. A stable sort
        // would give 1 2a 2b and fail these tests.
        std::swap(e[i], e[best]);
    }
}

TEST(PageOrder, SameOrderAsASelectionSortEvenWithEqualDates) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<PageEntry> entries;
        int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) {
            // Few distinct dates, so that equal values (a damaged index) are common.
            int day = 1 + static_cast<int>(random() % 4);
            char key[16];
            std::snprintf(key, sizeof key, "%02d0%d1997.dat", day, 1 + int(random() % 2));
            // The offset records the original position, which tells entries with the same date
            // apart.
            entries.push_back(PageEntry{key, i * 3200});
        }
        std::vector<PageEntry> expected = entries;
        selectionSort(expected);
        sortByDate(entries);
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].line, expected[i].line) << round << " at " << i;
            EXPECT_EQ(entries[i].offset, expected[i].offset) << round << " at " << i;
        }
    }
}

// Lists of many blocks: equal values far apart, the index's own descending order, and
// values of every sign (the digits are never checked).
TEST(PageOrder, CompactListSortsAsTheSelectionSortAtAnySize) {
    std::mt19937 random(11);
    for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 300u, 2500u}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<PagePlace> places(n);
            for (size_t i = 0; i < n; ++i) {
                // Kind 0 draws from five values, kind 1 descends from n to 1, kind 2 uses all 32
                // bits and so gives negatives too.
                const int32_t value = kind == 0   ? static_cast<int32_t>(random() % 5)
                                      : kind == 1 ? static_cast<int32_t>(n - i)
                                                  : static_cast<int32_t>(random());
                places[i] = PagePlace{value, static_cast<uint32_t>(i)};
            }
            std::vector<PagePlace> expected = places;
            for (size_t i = 0; i + 1 < n; ++i) {
                size_t best = i;
                for (size_t j = i + 1; j < n; ++j)
                    if (expected[j].value < expected[best].value) best = j;
                std::swap(expected[i], expected[best]);
            }
            sortByDate(places);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(places[i].line, expected[i].line) << n << " kind " << kind << " at " << i;
        }
    }
}

TEST(PageOrder, DatedKeysAreTheirValuesWrittenOut) {
    for (const char* key : {"05091997.dat", "31122001.dat", "00000000.dat", "99999999.dat"}) {
        EXPECT_TRUE(isDatedKey(key)) << key;
        // The length is passed explicitly, so the key needs no terminator; value 0 must still give
        // eight zeros.
        EXPECT_EQ(std::string(datedKey(keyDateValue(key)).data(), 12), key);
    }
    for (const char* odd : {"05091997.DAT", "0509199a.dat", "05/9/1997dat", "05091997.da", ""})
        EXPECT_FALSE(isDatedKey(odd)) << odd;
}

}  // namespace
