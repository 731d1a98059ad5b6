// The pull-down menus: drawing, keys, clicks, hints, and the commands they hand back.
#include <gtest/gtest.h>

#include <string>

#include "diary/editor/editor_menu.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "test_editor_fixture.h"

namespace {

using EditorMenuTest = EditorTest;

// Pads to 80 so that a comparison also catches remains of a longer hint. The padding counts bytes,
// so the hint has to be plain ASCII: an accented letter takes two bytes in UTF-8 and would leave
// the row one cell short.
std::string hintRow(const std::string& hint) {
    std::string s = " " + hint;
    s.resize(80, ' ');
    return s;
}

// Checks that item `row` of a box reads `label` in the highlighted or normal colours.
void expectItem(int left, int width, int r, const std::string& label, bool highlighted) {
    // Converted to one byte per cell before padding; in UTF-8 the "à" of "modalità" would count
    // twice and the row would come out short.
    std::string cells = " " + cp437::fromUtf8(label);
    // The inside of a box is one cell wider than `width`: with left 4 and width 14 it covers
    // columns 5 to 19, between borders at 4 and 20.
    cells.resize(static_cast<size_t>(width) + 1, ' ');
    EXPECT_EQ(headless::textAt(left + 1, r, width + 1), cp437::toUtf8(cells)) << "row " << r;
    // Light grey on black when highlighted, black on light grey otherwise.
    uint8_t a = highlighted ? 0x07 : 0x70;
    for (int c = left + 1; c <= left + width + 1; ++c)
        EXPECT_EQ(headless::attrAt(c, r), a) << "column " << c << " row " << r;
}

// The box covers columns 4 to 20 and rows 2 to 11, with separators on rows 6 and 9, which is why
// the item rows below are not consecutive.
TEST_F(EditorMenuTest, FileMenuIsDrawnWithItsShadowTitleAndHint) {
    headless::key(key::altF);
    look([] {
        EXPECT_EQ(headless::textAt(4, 1, 6), " File ");
        for (int c = 4; c <= 9; ++c) EXPECT_EQ(headless::attrAt(c, 1), 0x07);
        EXPECT_EQ(headless::textAt(4, 2, 17), "┌───────────────┐");
        EXPECT_EQ(headless::textAt(4, 6, 17), "├───────────────┤");
        EXPECT_EQ(headless::textAt(4, 11, 17), "└───────────────┘");
        EXPECT_EQ(headless::textAt(4, 3, 1), "│");
        EXPECT_EQ(headless::textAt(20, 3, 1), "│");
        expectItem(4, 14, 3, "Rilegge    F4", true);
        expectItem(4, 14, 4, "Salva      F3", false);
        expectItem(4, 14, 5, "Salva&Esce F2", false);
        expectItem(4, 14, 7, "Stampa     F10", false);
        expectItem(4, 14, 8, "Help       F1", false);
        expectItem(4, 14, 10, "Esce       Esc", false);
        // Shadow: one column right and one row down, black blanks.
        EXPECT_EQ(headless::textAt(21, 3, 1), " ");
        EXPECT_EQ(headless::attrAt(21, 3), 0x00);
        // The corner where both strips of the shadow meet: column 21 is right of the border at 20,
        // row 12 is below the border at 11.
        EXPECT_EQ(headless::attrAt(21, 12), 0x00);
        EXPECT_EQ(headless::attrAt(5, 12), 0x00);
        EXPECT_EQ(headless::attrAt(4, 12), 0x1F);  // the page, left of the shadow
        // One column further the page shows again, so the shadow is a single cell wide.
        EXPECT_EQ(headless::attrAt(22, 3), 0x1F);
        EXPECT_EQ(headless::rowText(25), hintRow("Rilegge il contenuto della pagina dal disco"));
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(headless::attrAt(c, 25), 0x1F);
    });
    // The first Esc closes the menu and the second leaves the editor, without a question because
    // the page is untouched.
    headless::key(key::esc);
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMenuTest, EscClosesTheMenuAndGivesTheScreenBack) {
    std::string before;
    // A key has to come before the dump is taken: the first key clears the entry message, and if
    // Alt+E did that the two dumps would differ even with a perfect restore.
    headless::key(key::f5);
    idlePass();
    // Captured by reference and filled while open() runs the script, so the variable must live
    // until open() returns.
    look([&] { before = headless::screenDump(); });
    headless::key(key::altE);
    headless::key(key::esc);
    look([&] {
        EXPECT_EQ(headless::screenDump(), before);
        // The dump holds cells only; cursor position and text attribute are separate state that
        // the menu must also give back.
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 4);
        EXPECT_EQ(textAttribute(), 0x1F);
    });
    headless::key(key::esc);  // the page was not touched: leaves at once
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMenuTest, UpAndDownGoRoundTheItems) {
    headless::keys({key::altF, key::up});
    look([] {
        expectItem(4, 14, 10, "Esce       Esc", true);
        expectItem(4, 14, 3, "Rilegge    F4", false);
        EXPECT_EQ(headless::rowText(25), hintRow("Ritorna alla schermata principale"));
    });
    // From the last item, Down wraps to the first.
    headless::key(key::down);
    look([] {
        expectItem(4, 14, 3, "Rilegge    F4", true);
        expectItem(4, 14, 10, "Esce       Esc", false);
    });
    // Two steps from row 3 through 4 to 5, the last item above the separator.
    headless::keys({key::down, key::down});
    look([] {
        expectItem(4, 14, 5, "Salva&Esce F2", true);
        expectItem(4, 14, 4, "Salva      F3", false);
        EXPECT_EQ(headless::rowText(25), hintRow("Salva e ritorna alla schermata principale"));
    });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMenuTest, LeftAndRightMoveToTheNeighbouringMenus) {
    // Down first, so that the File menu stands on its second item: the menu reached with Right
    // must still start on its own first item.
    headless::keys({key::altF, key::down, key::right});
    look([] {
        EXPECT_EQ(headless::textAt(10, 1, 9), " Editore ");
        EXPECT_EQ(headless::attrAt(4, 1), 0x70);  // File's own title is back
        // The initial keeps its own colour, blue on light grey, when the title is no longer
        // highlighted.
        EXPECT_EQ(headless::attrAt(5, 1), 0x71);
        expectItem(10, 20, 3, "Pulizia video", true);
        EXPECT_EQ(headless::textAt(4, 3, 1), "═");  // the File box is gone
        EXPECT_EQ(headless::rowText(25), hintRow("Cancella tutto il contenuto della pagina"));
    });
    headless::key(key::right);
    look([] {
        EXPECT_EQ(headless::textAt(19, 1, 7), " Varie ");
        expectItem(19, 20, 3, "Esporta come ascii", true);
        expectItem(19, 20, 4, "Cambia modalità", false);
        expectItem(19, 20, 6, "Attiva orario", false);
        EXPECT_EQ(headless::textAt(19, 5, 23), "├─────────────────────┤");
        EXPECT_EQ(headless::textAt(19, 7, 23), "└─────────────────────┘");
    });
    // Right from the last menu wraps to File, and the Left below wraps back from File to Varie.
    headless::key(key::right);
    look([] { expectItem(4, 14, 3, "Rilegge    F4", true); });
    headless::key(key::left);
    look([] { EXPECT_EQ(headless::textAt(19, 1, 7), " Varie "); });
    headless::key(key::left);
    look([] { EXPECT_EQ(headless::textAt(10, 1, 9), " Editore "); });
    headless::key(key::left);
    look([] { EXPECT_EQ(headless::textAt(4, 1, 6), " File "); });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
}

// Each choice is checked through the effect its key has on the page or the status row, so the test
// covers the way from the menu back into the loop as well.
TEST_F(EditorMenuTest, ChosenItemsRunTheCommandOfTheirKey) {
    headless::text("abc");
    // Editore, item 2 "Cancella linea": Ctrl+Y.
    headless::keys({key::altE, key::down, key::enter});
    look([] {
        EXPECT_EQ(headless::textAt(1, 4, 3), "   ");
        EXPECT_TRUE(editor.visit.modified);
    });
    // Varie, item 2 "Cambia modalità": Ins.
    headless::keys({key::altV, key::down, key::enter});
    look([] {
        EXPECT_FALSE(editor.visit.insertMode);
        EXPECT_EQ(headless::textAt(76, 1, 3), "SOP");
        EXPECT_EQ(statusText(), centred("soprascrittura"));
    });
    // File, Enter: "Rilegge F4" asks first on a modified page; SI rereads.
    headless::keys({key::altF, key::enter, key::enter});
    look([] {
        EXPECT_FALSE(editor.visit.modified);
        // Nothing was ever stored for this day, so rereading gives the message of an empty day.
        EXPECT_EQ(statusText(), centred("nessuna nota..."));
    });
    // File, Up: "Esce Esc" leaves.
    headless::keys({key::altF, key::up, key::enter});
    // The reread cleared the modified flag, so leaving needs no answer.
    EXPECT_EQ(open(), 0);
}

// A click on an item that is not highlighted only highlights it; a click on the highlighted one
// chooses it. An item therefore takes two clicks, except the first, which is highlighted when the
// menu opens.
TEST_F(EditorMenuTest, ClickOnATitleOpensItsMenuAndOneClickChoosesTheHighlightedItem) {
    clickCell(21, 1);  // "Varie"
    look([] { expectItem(19, 20, 3, "Esporta come ascii", true); });
    clickCell(30, 6);  // "Attiva orario": highlighted by the first click
    look([] {
        expectItem(19, 20, 6, "Attiva orario", true);
        expectItem(19, 20, 3, "Esporta come ascii", false);
        EXPECT_EQ(headless::rowText(25),
                  hintRow("Attiva/Disattiva la visualizzazione dell'orario"));
    });
    clickCell(30, 6);  // and chosen by the second
    look([] { EXPECT_TRUE(editor.run.clockShown); });
    clickCell(6, 1);  // "File"
    clickCell(8, 3);  // item 1, highlighted at opening: one click chooses it
    look([] { EXPECT_EQ(statusText(), centred("nessuna nota...")); });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

// Four kinds of click that choose nothing: a separator or border is ignored, another title
// switches menus, the menu's own title closes it, and so does the page outside the box.
TEST_F(EditorMenuTest, ClicksOutsideTheItems) {
    headless::key(key::altF);
    clickCell(10, 6);  // a separator: the menu stays open
    look([] { expectItem(4, 14, 3, "Rilegge    F4", true); });
    clickCell(12, 11);  // the box's bottom border: nothing either
    look([] { expectItem(4, 14, 3, "Rilegge    F4", true); });
    clickCell(14, 1);  // the title "Editore": that menu opens
    look([] { EXPECT_EQ(headless::textAt(10, 1, 9), " Editore "); });
    clickCell(14, 1);  // its own title closes it
    look([] {
        EXPECT_EQ(headless::attrAt(10, 1), 0x70);  // the menu bar as it was
        EXPECT_EQ(headless::textAt(10, 3, 1), "═");
        EXPECT_EQ(cursorRow(), 4);
    });
    headless::key(key::altF);
    clickCell(10, 15);  // the page below the box: closed without a command
    look([] {
        EXPECT_EQ(headless::attrAt(4, 1), 0x70);
        // Passed on to the page, the click would have put the cursor at column 10, row 15.
        EXPECT_EQ(cursorColumn(), 1);  // the click did not reach the page
        EXPECT_EQ(cursorRow(), 4);
        EXPECT_FALSE(editor.visit.modified);
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

// Three visits share one run: the first finds nothing to paste, the second copies a row on another
// day, and the third, back on the first day, must find Paste enabled.
TEST_F(EditorMenuTest, PasteIsGreyUntilARowWasCutOrCopiedInThisRun) {
    auto pasteIsGrey = [](bool grey) {
        EXPECT_EQ(headless::textAt(10, 10, 23), "│ Incolla      CTRL+V │");
        // Only the 20 cells between the inner blank and the right border turn grey (0x78, dark
        // grey on light grey); the borders at 10 and 32 and the blank at 11 keep the normal
        // colour.
        for (int c = 12; c <= 31; ++c)
            EXPECT_EQ(headless::attrAt(c, 10), grey ? 0x78 : 0x70) << "column " << c;
        EXPECT_EQ(headless::attrAt(10, 10), 0x70);
        EXPECT_EQ(headless::attrAt(11, 10), 0x70);
        EXPECT_EQ(headless::attrAt(32, 10), 0x70);
    };
    headless::key(key::altE);
    look([&] { pasteIsGrey(true); });
    // Paste is the last item, so Up from the first wraps onto it.
    headless::key(key::up);  // highlighted, it reads as any other item
    look([] { expectItem(10, 20, 10, "Incolla      CTRL+V", true); });
    // Moving the highlight away has to bring the grey back, not the normal colour.
    headless::key(key::up);
    look([&] { pasteIsGrey(true); });
    headless::key(key::esc);
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);

    idlePass();
    headless::key(key::ctrlK);  // copy, on the first visit of another day
    // Copying does not modify the page, so one Esc is enough to leave.
    headless::key(key::esc);
    EXPECT_EQ(open(kMarch3rd1998), 0);

    idlePass();
    headless::key(key::altE);
    look([&] { pasteIsGrey(false); });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMenuTest, ClockItemFollowsTheClock) {
    // The clock item is the last of its menu, one Up from the first.
    headless::keys({key::altV, key::up, key::enter});  // "Attiva orario"
    look([] { EXPECT_EQ(headless::textAt(74, 2, 5), "12:00"); });
    headless::key(key::altV);
    // Not highlighted, since a reopened menu starts on its first item again and does not remember
    // the last choice.
    look([] { expectItem(19, 20, 6, "Disattiva orario", false); });
    headless::keys({key::up, key::enter});
    look([] {
        EXPECT_FALSE(editor.run.clockShown);
        EXPECT_EQ(headless::textAt(74, 2, 5), "     ");
    });
    headless::key(key::altV);
    look([] { expectItem(19, 20, 6, "Attiva orario", false); });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMenuTest, MenuWithoutMemoryDoesNotOpenAndRunsNothing) {
    // A key that is not a menu key comes back unchanged.
    EXPECT_EQ(resolveMenuKey(key::f3), key::f3);
    // Clears the entry message before the dump, so that Alt+F has nothing left to change on the
    // screen.
    headless::key(key::home);
    std::string before;
    look([&] {
        before = headless::screenDump();
        // Refused only once the editor is running: it needs a buffer of its own to save the screen
        // at entry, and a refusal set before open() would hit that one instead.
        refuseBuffers(1);
    });
    headless::key(key::altF);
    look([&] { EXPECT_EQ(headless::screenDump(), before); });
    // One Esc leaves the editor; had a menu opened, it would only have closed that and the script
    // would have run out.
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

}  // namespace
