/*
 * Checks the text, Markdown and HTML made from one page record of 20 rows by 80 cells. Each test
 * builds a record in memory, changes single bytes where it needs to, and compares the whole output
 * with a literal. The text and Markdown forms drop trailing blanks, while the HTML form keeps all
 * 80 cells of a row because their background colour shows. The last test separates keys that
 * merely have digits from those that name a real date.
 */
#include "tools/paginex/page_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 3200-byte record: the given rows (CP437 bytes) padded with blanks, all in attr.
std::string record(const std::vector<std::string>& rows, uint8_t attr = 0x1F) {
    std::string out;
    for (int row = 0; row < 20; ++row) {
        std::string text = row < static_cast<int>(rows.size()) ? rows[row] : "";
        // Pads a short row and cuts a long one, so the record stays at 20 * 80 * 2 = 3200 bytes.
        text.resize(80, ' ');
        for (char c : text) {
            out += c;
            // Each cell is the character followed by its attribute: cell n has them at bytes 2n
            // and 2n + 1.
            out += static_cast<char>(attr);
        }
    }
    return out;
}
// The pointer is into the string's own buffer, so the string must outlive its use and not be
// resized meanwhile.
const uint8_t* bytes(const std::string& r) {
    return reinterpret_cast<const uint8_t*>(r.data());
}

TEST(PageRender, Utf8KeepsTheRowsWithEachCellsGlyphAndNoTrailingBlanks) {
    // An accented letter, box drawing, a control-range glyph, a NUL, the house sign; a row
    // that ends in a NUL and blanks; a row of blanks only.
    const std::string r =
        record({"caff\x82 \xc9\xcd\xbb", std::string("\x01\0\x7f", 3), std::string("  x\0 ", 5)});
    // The strings holding a NUL are built with a length, or they would end at it. Inside a row a
    // NUL shows as a blank; at the end it is dropped like one.
    std::string out;
    appendPageUtf8("05091997.dat", bytes(r), out);
    std::string expected = "05 Settembre 1997\n\n";
    expected += "caff\xc3\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n";
    expected += "\xe2\x98\xba \xe2\x8c\x82\n";
    expected += "  x\n";
    // The text form keeps empty rows at the end, so a page has 20 lines after its title; pageRows
    // drops them.
    for (int row = 3; row < 20; ++row) expected += "\n";
    EXPECT_EQ(out, expected);
}

TEST(PageRender, RowsLoseTrailingBlanksAndEmptyRowsAtTheEnd) {
    struct {
        std::vector<std::string> page;
        std::vector<std::string> rows;
        std::string first;
    } const cases[] = {
        {{"", "  uno  ", "", std::string("due\0\0", 5), ""}, {"", "  uno", "", "due"}, "uno"},
        {{std::string(80, 'x')}, {std::string(80, 'x')}, std::string(80, 'x')},
        {{"", "", "   \x85"}, {"", "", "   \xc3\xa0"}, "\xc3\xa0"},
        {{}, {}, ""},
    };
    for (const auto& c : cases) {
        const std::string r = record(c.page);
        std::vector<std::string> rows = pageRows(bytes(r));
        // Leading blanks stay in the rows, but firstTextRow skips empty rows and strips them: "
        // uno" gives "uno".
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(firstTextRow(rows), c.first);
    }
}

TEST(PageRender, MarkdownNoteHasTheTitleAndTheRows) {
    const std::string r = record({"citt\x85  ", "seconda", "", "  fine"});
    // A row followed by another text row ends in a br tag, or Markdown would join the two; an
    // empty row already separates paragraphs. Leading blanks become no-break spaces, since plain
    // ones would be lost or start a code block.
    EXPECT_EQ(pageMarkdown("02011997.dat", bytes(r)),
              "# 02 Gennaio 1997\n\ncitt\xc3\xa0<br>\nseconda\n\n\xc2\xa0\xc2\xa0"
              "fine\n");
}

// What would make Markdown of a row is written so that it shows as typed.
TEST(PageRender, MarkdownRowsShowAsTyped) {
    // Escaping depends on position: "10." is escaped at the start of a row, while 10.30 and 2*3
    // inside one stay as typed. Backticks, backslashes and "<" are escaped in mid-row too.
    struct {
        std::string row, written;
    } const cases[] = {
        {"# non un titolo", "\\# non un titolo"},
        {"- non un elenco", "\\- non un elenco"},
        {"* e + e _", "\\* e + e _"},
        {"> non una citazione", "\\> non una citazione"},
        {"10. marzo", "10\\. marzo"},
        {"3) tre", "3\\) tre"},
        {"=====", "&#61;===="},
        {"~~~", "&#126;~~"},
        {"ore 10.30, 2*3", "ore 10.30, 2*3"},
        {"a `b` <b>c</b> d\\", "a \\`b\\` &lt;b>c&lt;/b> d\\\\"},
        {"    # rientrato", "\xc2\xa0\xc2\xa0\xc2\xa0\xc2\xa0\\# rientrato"},
    };
    for (const auto& c : cases) {
        const std::string r = record({c.row});
        EXPECT_EQ(pageMarkdown("02011997.dat", bytes(r)),
                  "# 02 Gennaio 1997\n\n" + c.written + "\n")
            << c.row;
    }
}

TEST(PageRender, HtmlDrawsEveryCellInItsColours) {
    std::string r = record({"a&<b>"}, 0x1F);
    // The low four bits are the text colour, the next three the background and the top bit
    // blinking: 0x4e gives c14 b4, and 0xce the same with k.
    r[1] = '\x4e';       // 'a' yellow on red
    r[3] = '\xce';       // '&' yellow on red, blinking
    r[2 * 80 + 1] = 0;   // row 1 begins black on black
    r[2 * 80] = '\xdb';  // a full block
    std::string out;
    appendPageHtml("05091997.dat", bytes(r), out);
    const std::string blank = "<span class=\"c15 b1\">" + std::string(80, ' ') + "</span>";
    // Neighbouring cells with the same attribute share a span. "a" and "&" differ only in
    // blinking, yet need two; the third covers "<b>" and the 75 blanks left of the row.
    std::string expected =
        "<section>\n<h2>05 Settembre 1997</h2>\n<pre class=\"page\">"
        "<span class=\"c14 b4\">a</span><span class=\"c14 b4 k\">&amp;</span>"
        "<span class=\"c15 b1\">&lt;b&gt;" +
        std::string(75, ' ') +
        "</span>\n"
        "<span class=\"c0 b0\">\xe2\x96\x88</span><span class=\"c15 b1\">" +
        std::string(79, ' ') + "</span>\n";
    // Rows are separated by newlines, so the last one has none before the closing tag.
    for (int row = 2; row < 20; ++row) expected += blank + (row < 19 ? "\n" : "");
    expected += "</pre>\n</section>\n";
    EXPECT_EQ(out, expected);
    // The document around the pages defines every class a cell can use.
    const std::string begin = htmlBegin();
    // The " {" in the search keeps .c1 from being found in .c10 or .c15.
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_NE(begin.find(".c" + std::to_string(colour) + " {"), std::string::npos) << colour;
    // Eight backgrounds are enough, as the attribute's top bit is taken by blinking.
    for (int colour = 0; colour < 8; ++colour)
        EXPECT_NE(begin.find(".b" + std::to_string(colour) + " {"), std::string::npos) << colour;
    EXPECT_NE(begin.find(".k {"), std::string::npos);
    EXPECT_EQ(htmlEnd(), "</body>\n</html>\n");
}

TEST(PageRender, KeyDates) {
    struct {
        const char* key;
        bool digits;
        bool real;
    } const cases[] = {
        {"05091997.dat", true, true},   {"29022000.dat", true, true},
        {"29021900.dat", true, false},  // the diary's calendar has it, Gregorian readers do not
        {"29021997.dat", true, false},  {"31041997.dat", true, false},
        {"00011997.dat", true, false},  {"01131997.dat", true, false},
        {"01010000.dat", true, false},  {"0a091997.dat", false, false},
        {"01/01997.dat", false, false}, {"0101199", false, false},
    };
    // keyDigits accepts 31041997 for its form alone; keyDate also wants the day to exist, with
    // leap years by the Gregorian rule (2000 yes, 1900 no) and no year 0.
    for (const auto& c : cases) {
        EXPECT_EQ(keyDigits(c.key).has_value(), c.digits) << c.key;
        EXPECT_EQ(keyDate(c.key).has_value(), c.real) << c.key;
    }
    std::optional<PageDate> date = keyDate("05091997.dat");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, 1997);
    EXPECT_EQ(date->month, 9);
    EXPECT_EQ(date->day, 5);
}

}  // namespace
