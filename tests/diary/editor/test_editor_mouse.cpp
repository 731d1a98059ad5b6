// The mouse on the editor screen: page cells, the bars of row 25 and the close box.
#include <gtest/gtest.h>

#include <string>

#include "diary/editor/editor_loop.h"
#include "diary/editor/editor_screen.h"
#include "test_editor_fixture.h"

namespace {

using EditorMouseTest = EditorTest;

TEST_F(EditorMouseTest, ClickOnThePageMovesTheCursorThere) {
    clickCell(20, 10);
    headless::key('x');
    clickCell(80, 23);  // the one page cell a click does not reach
    look([] {
        EXPECT_EQ(text(20, 10, 1), "x");
        EXPECT_EQ(cursorColumn(), 21);
        EXPECT_EQ(cursorRow(), 10);
    });
    clickCell(80, 22);
    look([] {
        EXPECT_EQ(cursorColumn(), 80);
        EXPECT_EQ(cursorRow(), 22);
    });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, AKeyAndAClickInOnePassRunTheKeyOnly) {
    headless::key('a');
    headless::click(2, 1);  // read by the same pass as the key: no close box
    look([] {
        EXPECT_EQ(text(1, 4, 1), "a");
        EXPECT_EQ(cursorColumn(), 2);
    });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, AClickOnThePageReadWithAKeyMovesTheCursorBeforeTheKeyRuns) {
    headless::key('a');
    headless::click(10, 8);  // same pass: the click came with the key, neither is lost
    look([] {
        EXPECT_EQ(text(10, 8, 1), "a");
        EXPECT_EQ(text(1, 4, 1), " ");
        EXPECT_EQ(cursorColumn(), 11);
        EXPECT_EQ(cursorRow(), 8);
    });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, AHeldButtonMovesTheCursorOnce) {
    headless::mouseAt(20, 10, 0);
    headless::mouseAt(20, 10, 1);
    headless::mouseAt(30, 12, 1);  // dragged with the button down
    headless::mouseAt(40, 14, 1);
    look([] {
        EXPECT_EQ(cursorColumn(), 20);
        EXPECT_EQ(cursorRow(), 10);
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, ColourBarSetsTheTextColourAndItsMarks) {
    struct Case {
        int column;
        uint8_t attribute;  // of the next typed character
        int markF, markB;   // where "F" and "B" stand afterwards
    };
    // Each click changes one half of the colour; the cases run in turn.
    const Case cases[] = {
        {50, 0x4F, 64, 50},  // background red
        {72, 0x40, 72, 50},  // text black
        {54, 0x00, 72, 54},  // background black
        {67, 0x04, 68, 54},  // text red
        {46, 0x14, 68, 46},  // background blue
        {65, 0x1F, 64, 46},  // text white
    };
    int column = 1;
    for (const Case& c : cases) {
        clickCell(c.column, 25);
        headless::key('o');
        look([c, column] {
            EXPECT_EQ(attr(column, 4), c.attribute) << "click at " << c.column;
            for (int m : {64, 68, 72}) EXPECT_EQ(text(m, 25, 1), m == c.markF ? "F" : " ");
            for (int m : {46, 50, 54}) EXPECT_EQ(text(m, 25, 1), m == c.markB ? "B" : " ");
            EXPECT_EQ(textAttribute(), c.attribute);
        });
        ++column;
    }
    clickCell(60, 25);  // between the choices: nothing
    clickCell(44, 25);
    look([] { EXPECT_EQ(textAttribute(), 0x1F); });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, ColourKeysMarkTheBarLikeClicks) {
    headless::keys({key::alt3, key::alt9});  // Alt+3 text black, Alt+9 background red
    look([] {
        EXPECT_EQ(text(72, 25, 1), "F");
        EXPECT_EQ(attr(72, 25), 0x01);
        EXPECT_EQ(text(50, 25, 1), "B");
        EXPECT_EQ(attr(50, 25), 0x47);
        EXPECT_EQ(text(64, 25, 1), " ");
        EXPECT_EQ(text(46, 25, 1), " ");
    });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, SymbolBarTypesItsSymbolsAndSwitchesSets) {
    clickCell(4, 25);   // set 1: the negation sign
    clickCell(26, 25);  // set 1: the corner 0xDA
    clickCell(5, 25);   // between two symbols: nothing
    clickCell(30, 25);  // switch to set 2
    look([] {
        EXPECT_EQ(text(4, 25, 23), "╣ ║ ╗ ╝ ╚ ╔ ╩ ╦ ╠ ═ ╬ ░");
        EXPECT_EQ(text(29, 25, 3), "│↑│");
        EXPECT_EQ(attr(30, 25), 0x14);
        EXPECT_EQ(editor.run.symbolSet, 2);
    });
    clickCell(22, 25);  // set 2 at column 22: 0xCD
    clickCell(30, 25);  // and back to set 1
    look([] {
        EXPECT_EQ(text(1, 4, 4), "¬┌═ ");
        EXPECT_EQ(attr(3, 4), 0x1F);
        EXPECT_EQ(cursorColumn(), 4);
        EXPECT_TRUE(editor.visit.modified);
        EXPECT_EQ(text(4, 25, 23), "¬ │ ┤ ┐ └ ┴ ┬ ├ ─ ┼ ┘ ┌");
        EXPECT_EQ(text(30, 25, 1), "↓");
    });
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, SymbolSetIsKeptForTheNextVisit) {
    clickCell(30, 25);
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
    idlePass();
    look([] { EXPECT_EQ(text(4, 25, 1), "╣"); });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorMouseTest, CloseBoxIsPressedThenLeavesLikeEsc) {
    long before = headless::backend().delayedMs;
    headless::key('z');
    clickCell(2, 1);
    look([] {  // the question of a modified page
        EXPECT_EQ(text(1, 1, 3), "[■]");
        EXPECT_EQ(attr(2, 1), 0x71);
        EXPECT_NE(row(8).find("Attenzione!"), std::string::npos);
        EXPECT_NE(row(11).find("Il documento non è stato salvato"), std::string::npos);
    });
    headless::keys({key::right, key::enter});  // NO: left without saving
    EXPECT_EQ(open(), 0);
    EXPECT_GE(headless::backend().delayedMs - before, 200);
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV" / "120ASD12.IND"));
}

TEST_F(EditorMouseTest, RegionsOfTheBarsGiveTheirKeyCodes) {
    EXPECT_EQ(editorClickKey(6, 1), key::altF);
    EXPECT_EQ(editorClickKey(17, 1), key::altE);
    EXPECT_EQ(editorClickKey(24, 1), key::altV);
    EXPECT_EQ(editorClickKey(9, 1), 0);
    EXPECT_EQ(editorClickKey(60, 25), 0);
    EXPECT_EQ(editorClickKey(47, 25), 1127);
    EXPECT_EQ(editorClickKey(73, 25), 1122);
    EXPECT_EQ(editorClickKey(22, 25), 0xC5);
    EXPECT_EQ(editorClickKey(24, 25), 0xD9);
}

}  // namespace
