/*
 * Checks the search for a text on one diary page, held as pairs of character and colour bytes. A
 * query is first folded by makePageQuery, then matchPage looks for it in the page's bytes and
 * reports a row and a range of columns. The first test runs a table of hand-made pages, the second
 * tries every byte value at every column. The last two check foldChar and makePageQuery by
 * themselves, since both sides of a match depend on the same folding.
 */
#include "store/diary/page_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/diary/search/search_fixture.h"

namespace {

// A run of text placed on an otherwise blank page; rows and columns count from 0.
struct Piece {
    int row, column;
    const char* text;  // CP437
    // Differs only where a case needs it: "banca" is laid down as three pieces in three colours
    // and must still match as one word.
    uint8_t attr = kBlankAttr;
};

struct MatchCase {
    const char* name;
    // Order here is not page order: one case lists row 7 before row 2 and still expects the match
    // on row 2.
    std::vector<Piece> page;
    const char* query;  // CP437
    bool found;
    // The match covers cells first to end - 1, counted on the page and not in the query. "cena da
    // Giulia" at column 4 has "giulia" 8 cells in, so 12 to 18; "buon giorno" matched over five
    // blanks spans 15 cells, though the query has 11 characters. All three are unused when found
    // is false.
    int row, first, end;
};

TEST(MatchPage, FindsTheTextWhateverItsCaseAccentsColoursAndBlanks) {
    const MatchCase cases[] = {
        {"plain word", {{2, 4, "cena da Giulia"}}, "giulia", true, 2, 12, 18},
        {"upper-case query", {{0, 0, "cena da giulia"}}, "GIULIA", true, 0, 8, 14},
        {"accent on the page", {{1, 3, "perché no"_cp}}, "perche", true, 1, 3, 9},
        {"accent in the query", {{1, 3, "perche no"}}, "PERCHÉ"_cp, true, 1, 3, 9},
        {"grave for acute", {{0, 0, "caffè"_cp}}, "caffé"_cp, true, 0, 0, 5},
        {"capital accented", {{0, 0, "ÉCOLE Ärger"_cp}}, "ecole arger", true, 0, 0, 11},
        {"colours inside a word",
         {{5, 10, "ban", 0x1F}, {5, 13, "c", 0x4F}, {5, 14, "a", 0x0E}},
         "banca",
         true,
         5,
         10,
         15},
        {"a run of blanks is one blank",
         {{3, 0, "buon     giorno"}},
         "buon giorno",
         true,
         3,
         0,
         15},
        {"blanks of the query trimmed and merged",
         {{3, 0, "buon giorno"}},
         "   buon    giorno  ",
         true,
         3,
         0,
         11},
        {"a blank needs a blank", {{3, 0, "buon giorno"}}, "buongiorno", false, 0, 0, 0},
        {"no blank where the query has one", {{3, 0, "buongiorno"}}, "buon giorno", false, 0, 0, 0},
        {"no-break spaces are blanks", {{0, 0, "a\xFF\xFF"}, {0, 3, "b"}}, "a b", true, 0, 0, 4},
        {"never across two rows",
         {{0, 74, "riunio"}, {1, 0, "ne alle 9"}},
         "riunione",
         false,
         0,
         0,
         0},
        {"blank at a row's end is no bridge",
         {{0, 70, "treno"}, {1, 0, "merci"}},
         "treno merci",
         false,
         0,
         0,
         0},
        {"up to the last cell", {{19, 75, "fine."}}, "FINE.", true, 19, 75, 80},
        {"topmost row first", {{7, 0, "banca"}, {2, 40, "Banca"}}, "banca", true, 2, 40, 45},
        {"leftmost in the row", {{4, 30, "luce"}, {4, 2, "luce"}}, "luce", true, 4, 2, 6},
        {"restarts after a partial match", {{0, 0, "aaab"}}, "aab", true, 0, 1, 4},
        {"text absent", {{0, 0, "Pagare la bolletta"}}, "treno", false, 0, 0, 0},
        {"only blanks asked", {{0, 0, "x"}}, "    ", false, 0, 0, 0},
        {"blank page", {}, "a", false, 0, 0, 0},
    };
    for (const MatchCase& c : cases) {
        TestPage page;
        for (const Piece& p : c.page) page.put(p.row, p.column, p.text, p.attr);
        PageMatch m = matchPage(makePageQuery(c.query), page.bytes.data());
        EXPECT_EQ(m.found, c.found) << c.name;
        // Without a match on both sides there is no position to compare; a disagreement was
        // already recorded by the line above.
        if (!c.found || !m.found) continue;
        EXPECT_EQ(m.row, c.row) << c.name;
        EXPECT_EQ(m.first, c.first) << c.name;
        EXPECT_EQ(m.end, c.end) << c.name;
    }
}

// A lone character on a page of blanks, of either kind a page is made of, at every column:
// found there unless it is itself a blank.
TEST(MatchPage, ALoneCharacterIsFoundAtAnyColumn) {
    for (uint8_t background : {kBlankChar, uint8_t{0}}) {
        for (int b = 0; b < 256; ++b) {
            const uint8_t ch = static_cast<uint8_t>(b);
            // Built with a length, so that byte 0 too gives a query of one character and not an
            // empty string.
            const PageQuery query = makePageQuery(std::string(1, static_cast<char>(ch)));
            for (int column = 0; column < kPageColumns; ++column) {
                TestPage page;
                // Steps over the colour bytes, so only the characters change.
                for (std::size_t i = 0; i < page.bytes.size(); i += 2) page.bytes[i] = background;
                // Two bytes a cell: with 80 columns, row 5 column 3 is byte 2 * (400 + 3) = 806.
                page.bytes[2 * (5 * kPageColumns + column)] = ch;
                const PageMatch m = matchPage(query, page.bytes.data());
                // A blank character leaves the query empty after trimming, and an empty query
                // matches nothing.
                const bool blank = foldChar(ch) == ' ';
                // ASSERT ends the test at the first failure, where EXPECT could report thousands
                // of pages.
                ASSERT_EQ(m.found, !blank) << b << " at " << column;
                if (blank) continue;
                ASSERT_EQ(m.row, 5) << b;
                ASSERT_EQ(m.first, column) << b;
                ASSERT_EQ(m.end, column + 1) << b;
            }
        }
    }
}

// Every group of letters folds to one form, and the forms differ between groups.
TEST(FoldChar, EveryLetterOfTheCodePageFoldsWithItsFamily) {
    const char* groups[] = {"aAàáâäåÄÅ"_cp, "eEèéêëÉ"_cp, "iIìíîï"_cp, "oOòóôöÖ"_cp,
                            "uUùúûüÜ"_cp,   "cCçÇ"_cp,    "nNñÑ"_cp,   "yYÿ"_cp,
                            "æÆ"_cp,        "σΣ"_cp,      "φΦ"_cp,     " \xFF"};
    std::vector<uint8_t> forms;
    for (const char* g : groups) {
        std::string s(g);
        // A C string ends at its first zero byte, so the third blank cannot stand in the table and
        // is added here.
        if (s == " \xFF") s.push_back('\0');
        uint8_t form = foldChar(static_cast<uint8_t>(s[0]));
        for (char ch : s) EXPECT_EQ(foldChar(static_cast<uint8_t>(ch)), form) << g;
        // Comparing with the forms of all earlier groups covers every pair of groups by the end.
        for (uint8_t other : forms) EXPECT_NE(form, other) << g;
        forms.push_back(form);
    }
    // Capitals lie 32 below their small letters: 'B' is 66 and must fold to 98. 'A' is already in
    // the first group.
    for (int c = 'b'; c <= 'z'; ++c) EXPECT_EQ(foldChar(static_cast<uint8_t>(c - 32)), c);
    // Signs and box pieces stay as they are.
    for (int c : {int{'1'}, int{'.'}, int{'\''}, 0xC4, 0xB3, 0xE1})
        EXPECT_EQ(foldChar(static_cast<uint8_t>(c)), c);
}

TEST(MakePageQuery, FoldsTrimsAndMergesBlanks) {
    // The two 0xFF bytes are CP437 codes already, so they are joined on outside the converted
    // literal; between the words they merge into one space.
    EXPECT_EQ(makePageQuery(std::string("  Città  DEL"_cp) + "\xFF\xFF" + "Sole  ").folded,
              "citta del sole");
    EXPECT_TRUE(makePageQuery("   ").empty());
    EXPECT_TRUE(makePageQuery("").empty());
}

}  // namespace
