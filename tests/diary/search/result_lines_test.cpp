/*
 * Checks the text shown for search results without a screen or a store: where a row's excerpt
 * starts, how a hit's date reads and how the page count is worded. A helper turns a plain string
 * into the hit and row cells that the excerpt code takes, and tables hold the inputs beside the
 * expected values.
 */
#include "diary/search/result_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int excerptStartOn(const std::string& row, int first, int end, int width) {
    PageHit hit;
    hit.day = 5;
    hit.month = 9;
    hit.year = 1997;
    RowText text;
    text.fill(' ');
    // A short string leaves spaces to the end of the row; a longer one is cut.
    for (std::size_t i = 0; i < row.size() && i < text.size(); ++i)
        text[i] = static_cast<uint8_t>(row[i]);
    // The end is one past the match: Giulia in "Cena da Giulia" is 8 to 14.
    hit.match = HitMatch{0, static_cast<int8_t>(first), static_cast<int8_t>(end)};
    return excerptStart(hit, text, width);
}

TEST(ExcerptStart, ShowsTheRowFromItsTextOrFromAWordBeforeTheMatch) {
    const std::string far = std::string(60, ' ') + "chiamare Giulia";
    // The match ends at 71, too far for a 54-cell line from column 0; the expected start, 55, is
    // where "ufficio" begins.
    const std::string longRow =
        "Riunione alle nove con il fornitore, poi telefonare in ufficio a Giulia per";
    struct {
        const char* name;
        std::string row;
        int first, end, width, start;
    } const cases[] = {
        {"from the first cell", "Cena da Giulia", 8, 14, 54, 0},
        {"indent skipped", "      Cena da Giulia", 14, 20, 54, 6},
        {"text far right, alone", far, 69, 75, 54, 60},
        {"a word before the match", longRow, 65, 71, 54, 55},
        {"no word start near", std::string(74, 'x') + " fine.", 75, 80, 54, 67},
        {"a line as wide as the row", longRow, 65, 71, 80, 0},
    };
    for (const auto& c : cases) {
        int start = excerptStartOn(c.row, c.first, c.end, c.width);
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_LE(c.end - start, c.width) << c.name << ": the match must fit the line";
    }
}

TEST(ResultTexts, DateWithTheCalendarsWeekdayAndTheCounter) {
    struct {
        int day, month, year;
        const char* text;
    } const dates[] = {
        {5, 9, 1997, "05/09/1997 Ven"},  {1, 1, 2001, "01/01/2001 Lun"},
        {29, 2, 1900, "29/02/1900 Mer"}, {31, 12, 2026, "31/12/2026 Gio"},
        {19, 2, 1971, "19/02/1971 Ven"},
    };
    // 29/02/1900 is not a Gregorian date, yet a weekday is expected for it too.
    for (const auto& d : dates) {
        PageHit hit;
        hit.day = static_cast<int8_t>(d.day);
        hit.month = static_cast<int8_t>(d.month);
        hit.year = static_cast<int16_t>(d.year);
        EXPECT_EQ(hitDate(hit), d.text);
    }
    // Zero takes the plural.
    EXPECT_EQ(pagesCounter(1), "1 pagina");
    EXPECT_EQ(pagesCounter(0), "0 pagine");
    EXPECT_EQ(pagesCounter(36500), "36500 pagine");
}

}  // namespace
