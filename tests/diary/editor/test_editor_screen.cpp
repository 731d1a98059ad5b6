// The editor screen: its layout, entry and exit, the clock and the help window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diary/editor/editor_screen.h"
#include "platform/buffer.h"
#include "test_editor_fixture.h"

namespace {

// Takes a string and not a char because the box characters are several bytes long in UTF-8; a
// count of zero or less gives an empty string.
std::string repeat(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Attribute row as the dump writes it: one hex pair per column.
struct AttrRow {
    // White on blue, the colour of the page and of an untouched row.
    std::vector<uint8_t> a = std::vector<uint8_t>(80, 0x1F);
    // Columns count from 1 and both ends are included; they must stay within 1 to 80, as nothing
    // checks them. It returns the row itself so calls can be chained, and a later call overwrites
    // an earlier one where they overlap.
    AttrRow& set(int first, int last, uint8_t value) {
        for (int c = first; c <= last; ++c) a[static_cast<size_t>(c - 1)] = value;
        return *this;
    }
    std::string hex() const {
        std::string out;
        // Two hex digits and the terminating zero.
        char h[4];
        for (uint8_t v : a) {
            std::snprintf(h, sizeof h, "%02x", v);
            out += h;
        }
        return out;
    }
};

// Has to follow the layout of headless::screenDump() exactly, since the two are compared as whole
// strings: a two-digit row number from 01, the text between bars, then the attributes on an
// indented line. `attrs` needs at least as many entries as `rows`.
std::string dumpOf(const std::vector<std::string>& rows, const std::vector<AttrRow>& attrs) {
    std::string out;
    char n[24];
    for (size_t r = 0; r < rows.size(); ++r) {
        std::snprintf(n, sizeof n, "%02zu", r + 1);
        out += std::string(n) + " |" + rows[r] + "|\n   " + attrs[r].hex() + "\n";
    }
    return out;
}

// The screen of a day without a page, just after entry.
std::string expectedEntryScreen() {
    std::vector<std::string> rows(25, std::string(80, ' '));
    std::vector<AttrRow> attrs(25);
    rows[0] = "[■] File  Editore  Varie                    5 SETTEMBRE 1997 Venerdi       INS  ";
    // Light grey bar first, then the blue cells over it: the close box in columns 1 to 3 and the
    // initials of the three titles at 5, 11 and 20.
    attrs[0].set(1, 80, 0x70).set(1, 3, 0x71).set(5, 5, 0x71).set(11, 11, 0x71).set(20, 20, 0x71);
    // The mode field "INS" on red.
    attrs[0].set(76, 78, 0x40);
    // The 15 letters are centred on 80 columns: (80 - 15) / 2 is 32 and the column before it makes
    // 31 blanks, which leaves 34 after the text.
    rows[1] = std::string(31, ' ') + "nessuna nota..." + std::string(34, ' ');
    rows[2] = rows[23] = repeat(80, "═");
    rows[24] = "   ¬ │ ┤ ┐ └ ┴ ┬ ├ ─ ┼ ┘ ┌  │↓│            │ B │   │   │     │ F │   │   │      ";
    AttrRow& bar = attrs[24];
    // Twelve symbols on the even columns from 4 to 26; the odd ones between them keep the page
    // colour.
    for (int c = 4; c <= 26; c += 2) bar.set(c, c, 0x70);
    bar.set(29, 29, 0x17).set(30, 30, 0x14).set(31, 31, 0x17);
    for (int c : {44, 48, 52, 56, 62, 66, 70, 74}) bar.set(c, c, 0x17);
    // The marks stand at 46 under blue and 64 under white, which is the 0x1F a visit starts with.
    bar.set(45, 47, 0x17).set(49, 51, 0x47).set(53, 55, 0x07).set(57, 61, 0x17);
    bar.set(63, 65, 0x71).set(67, 69, 0x41).set(71, 73, 0x01);
    return dumpOf(rows, attrs);
}

using EditorScreenTest = EditorTest;

TEST_F(EditorScreenTest, EntryOnADayWithoutAPageDrawsTheWholeScreen) {
    look([] {
        // Compares every cell and colour at once, so a change to any part of the layout has to be
        // repeated in expectedEntryScreen().
        EXPECT_EQ(headless::screenDump(), expectedEntryScreen());
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 4);
        EXPECT_EQ(videoMemory().cursorShape, CursorShape::normal);
        EXPECT_EQ(textAttribute(), 0x1F);
        EXPECT_TRUE(editor.visit.messageShown);
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorScreenTest, TitleKeepsTheBlanksOfTheMonthName) {
    EXPECT_EQ(editorTitle(kSeptember5th1997), "5 SETTEMBRE 1997 Venerdi");
    EXPECT_EQ(editorPageKey(kSeptember5th1997), "05091997.dat");
    // Month names fill nine cells: SETTEMBRE needs all of them, while MARZO has two blanks on each
    // side, which with the separating blank gives three.
    EXPECT_EQ(editorTitle(kMarch3rd1998), "3   MARZO   1998 Martedi");
    // Day and month have two digits each, then the year; the same key is the page's line in the
    // index file.
    EXPECT_EQ(editorPageKey(kMarch3rd1998), "03031998.dat");
}

TEST_F(EditorScreenTest, FirstKeyClearsTheMessageAndAClickDoesToo) {
    look([] { EXPECT_EQ(statusText(), centred("nessuna nota...")); });
    headless::key('x');
    look([] {
        // The status text owns columns 1 to 73 only; the clock's cells from 74 on are checked
        // elsewhere.
        EXPECT_EQ(statusText(), std::string(73, ' '));
        EXPECT_EQ(text(1, 4, 2), "x ");
    });
    headless::key(key::ins);  // "soprascrittura", cleared by the click below
    look([] { EXPECT_EQ(statusText(), centred("soprascrittura")); });
    clickCell(10, 12);
    look([] {
        EXPECT_EQ(statusText(), std::string(73, ' '));
        EXPECT_EQ(cursorColumn(), 10);
        EXPECT_EQ(cursorRow(), 12);
    });
    headless::keys({key::esc, key::right, key::enter});  // modified: answer NO
    EXPECT_EQ(open(), 0);
}

// The caller's state is made as unlike the editor's as possible, in cells, cursor, colours and
// cursor shape, so anything left unrestored shows up.
TEST_F(EditorScreenTest, LeavingGivesTheCallersScreenBackCellForCell) {
    VideoMemory& vm = videoMemory();
    // Characters and attributes change by different steps along rows and columns, so cells put
    // back in a shifted place would not match.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            vm.cells[r][c] = Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 50),
                                  static_cast<uint8_t>((r * 13 + c * 3) % 128)};
    gotoXY(17, 9);
    setTextColor(14);
    setTextBackground(4);
    setCursorShape(CursorShape::hidden);
    // A copy, because `vm` refers to the live screen that the editor is about to draw on.
    const VideoMemory before = vm;

    headless::text("prova");
    headless::keys({key::f5, key::altF});  // a menu, the clock and a typed page
    // Closes the menu; the Esc on the next line is the one that asks about the typed page.
    headless::key(key::esc);
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);

    EXPECT_EQ(vm.cells, before.cells);
    EXPECT_EQ(cursorColumn(), 17);
    EXPECT_EQ(cursorRow(), 9);
    EXPECT_EQ(textAttribute(), before.textAttribute);
    EXPECT_EQ(vm.cursorShape, CursorShape::hidden);
    // The fixture showed the pointer before the visit, so it has to be on again afterwards.
    EXPECT_TRUE(mouseActive);
}

TEST_F(EditorScreenTest, NoMemoryForTheScreenSaveOpensNothing) {
    gotoXY(5, 6);
    setTextColor(3);
    const VideoMemory before = videoMemory();
    refuseBuffers(1);
    // Called directly and not through open(), which expects the whole script to be used up; here
    // the script must stay unread.
    EXPECT_EQ(runDiaryEditor(kSeptember5th1997), -1);
    EXPECT_EQ(videoMemory().cells, before.cells);
    EXPECT_EQ(cursorColumn(), 5);
    EXPECT_EQ(textAttribute(), before.textAttribute);
    EXPECT_EQ(videoMemory().cursorShape, before.cursorShape);
    EXPECT_TRUE(mouseActive);
    // Nothing of the script was read.
    EXPECT_EQ(headless::backend().script.size(), 1u);
}

TEST_F(EditorScreenTest, AStoredPageOpensWithoutMessageAndABlankOneWithIt) {
    headless::text("diario");
    headless::key(key::f2);  // saved and left
    EXPECT_EQ(open(), 0);

    idlePass();
    look([] {
        EXPECT_EQ(text(1, 4, 7), "diario ");
        EXPECT_EQ(statusText(), std::string(73, ' '));
        EXPECT_FALSE(editor.visit.messageShown);
    });
    // Enter confirms the clearing, and F2 stores the blank page and leaves.
    headless::keys({key::ctrlD, key::enter, key::f2});  // cleared (asks: modified) and saved
    EXPECT_EQ(open(), 0);

    // A page stored blank is treated as a day without a note: it opens with the message, unlike
    // the page with text above.
    idlePass();
    look([] {
        EXPECT_EQ(row(4), std::string(80, ' '));
        EXPECT_EQ(statusText(), centred("nessuna nota..."));
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorScreenTest, ClockShowsTheTimeAndFollowsTheMinute) {
    headless::setTime(9, 41, 30);
    headless::key(key::f5);
    look([] {
        EXPECT_EQ(text(74, 2, 5), "09:41");
        for (int c = 74; c <= 78; ++c) EXPECT_EQ(attr(c, 2), 0x1F);
        EXPECT_EQ(cursorRow(), 4);  // the clock never moves the cursor
    });
    // The time changes in a look() of its own, because the loop must poll again before it can
    // redraw the clock; the next look() provides those passes.
    look([] { headless::setTime(9, 42, 0); });
    look([] { EXPECT_EQ(text(74, 2, 5), "09:42"); });
    headless::key(key::f5);
    look([] {
        EXPECT_EQ(text(74, 2, 5), "     ");
        // Switching the clock off leaves its cells blank in the page colour.
        for (int c = 74; c <= 78; ++c) EXPECT_EQ(attr(c, 2), 0x1F);
        EXPECT_FALSE(editor.run.clockShown);
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

// The clock flag belongs to the run and not to the visit or the day: set on one day it is on at
// the next visit, and switched off on another day it stays off here.
TEST_F(EditorScreenTest, ClockStaysOnForTheNextVisitOfAnotherDay) {
    headless::key(key::f5);
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(editor.run.clockShown);

    idlePass();
    look([] { EXPECT_EQ(text(74, 2, 5), "12:00"); });
    headless::keys({key::f5, key::esc});
    EXPECT_EQ(open(kMarch3rd1998), 0);
    EXPECT_FALSE(editor.run.clockShown);

    idlePass();
    look([] { EXPECT_EQ(text(74, 2, 5), "     "); });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorScreenTest, MessagesDoNotTouchTheClock) {
    headless::key(key::f5);
    // Gives the loop a pass to draw the clock before the message is written beside it.
    idlePass();
    headless::key(key::ins);
    look([] {
        EXPECT_EQ(statusText(), centred("soprascrittura"));
        EXPECT_EQ(text(74, 2, 5), "12:00");
    });
    headless::key('a');
    look([] {
        // Clearing the message must blank 73 cells and no more, or the clock at 74 would lose
        // digits until its next redraw.
        EXPECT_EQ(statusText(), std::string(73, ' '));
        EXPECT_EQ(text(74, 2, 5), "12:00");
    });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

// Help window -------------------------------------------------------------------------

std::string helpRow(const char* text33) {
    // The text must be exactly 33 cells wide to give the window's 35 with both borders.
    return "║" + std::string(text33) + "║";
}

TEST_F(EditorScreenTest, HelpShowsItsTwoPagesAndClosesOverAnIntactPage) {
    headless::text("riga di prova sotto la finestra dell'aiuto");
    // Puts the cursor at column 1, the place expected again after the help closes.
    headless::key(key::home);
    std::string before;
    look([&] { before = headless::screenDump(); });
    headless::key(key::f1);
    look([] {
        EXPECT_EQ(text(22, 5, 35), "╔" + repeat(33, "═") + "╗");
        EXPECT_EQ(text(22, 6, 35), helpRow("             -HELP-              "));
        EXPECT_EQ(text(22, 8, 35), helpRow("  Home       ...inizio linea     "));
        EXPECT_EQ(text(22, 14, 35), helpRow("  Cursor Giù ...linea successiva "));
        EXPECT_EQ(text(25, 7, 10), "Movimenti:");
        EXPECT_EQ(text(25, 21, 30), "ESC                       PGDN");
        EXPECT_EQ(text(22, 22, 35), "╚" + repeat(33, "═") + "╝");
        EXPECT_EQ(attr(22, 5), 0x75);
        EXPECT_EQ(attr(30, 8), 0x75);
        // The heading is ten cells long, columns 25 to 34, and has its own colour; column 35 is
        // already back to that of the window.
        EXPECT_EQ(attr(25, 7), 0x76);
        EXPECT_EQ(attr(35, 7), 0x75);  // the heading's own cells only
        EXPECT_EQ(videoMemory().cursorShape, CursorShape::hidden);
    });
    headless::key(key::pgUp);  // already on page 1: the same page again
    look([] { EXPECT_EQ(text(25, 21, 30), "ESC                       PGDN"); });
    headless::key(key::pgDn);
    look([] {
        EXPECT_EQ(text(22, 8, 35), helpRow("  Alt + C    ...centra linea     "));
        EXPECT_EQ(text(22, 16, 35), helpRow("  Ins      ...cambia modalità    "));
        EXPECT_EQ(text(22, 18, 35), helpRow("  F5       ...visualizza l'orario"));
        EXPECT_EQ(text(25, 10, 29), "colore testo     colore fondo");
        EXPECT_EQ(text(25, 21, 29), "PGUP                      ESC");
        // Page one has its heading on this row, so a blank row proves that the old page was wiped
        // and not just written over.
        EXPECT_EQ(text(22, 7, 35), helpRow("                                 "));
    });
    // On the last page PgDn stays where it is, as PgUp does on the first.
    headless::key(key::pgDn);
    look([] { EXPECT_EQ(text(25, 21, 29), "PGUP                      ESC"); });
    headless::key(key::esc);
    look([&] {
        EXPECT_EQ(headless::screenDump(), before);
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 4);
    });
    idlePass();
    look([] { EXPECT_EQ(videoMemory().cursorShape, CursorShape::normal); });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorScreenTest, HelpFootersAnswerTheMouse) {
    headless::key(key::home);  // clears "nessuna nota..."
    std::string before;
    look([&] { before = headless::screenDump(); });
    headless::key(key::f1);
    // The footer runs from column 25 to 54 with "PGDN" in its last four cells, 51 to 54.
    clickCell(53, 21);  // "PGDN"
    look([] { EXPECT_EQ(text(25, 21, 4), "PGUP"); });
    // The same cells mean "PGUP" on page two and "ESC" on page one, so the click has to be judged
    // by the page that is showing.
    clickCell(26, 21);  // "PGUP"
    look([] { EXPECT_EQ(text(25, 21, 3), "ESC"); });
    clickCell(40, 21);  // between the footers: nothing
    look([] { EXPECT_EQ(text(25, 21, 3), "ESC"); });
    // The last cell of "ESC", columns 25 to 27.
    clickCell(27, 21);  // "ESC"
    look([&] { EXPECT_EQ(headless::screenDump(), before); });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorScreenTest, HelpWithoutMemoryDoesNothing) {
    headless::key(key::home);
    std::string before;
    look([&] {
        before = headless::screenDump();
        // Set from inside the script, since the editor's own screen save at entry would otherwise
        // take the refusal and the visit would not start.
        refuseBuffers(1);
    });
    headless::key(key::f1);
    look([&] { EXPECT_EQ(headless::screenDump(), before); });
    headless::key(key::esc);  // leaves at once: the help window never opened
    EXPECT_EQ(open(), 0);
}

}  // namespace
