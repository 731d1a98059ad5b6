// Row queries and operations, the blank-cell rule with its colours, refused buffers,
// the Ins and Ctrl+D dialogues and the line buffer kept from one day to the next.
#include <functional>
#include <string>

#include "platform/buffer.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "tests/diary/editor/test_page_fixture.h"

namespace {

constexpr uint8_t kRedOnBlack = 0x04;
constexpr uint8_t kWhiteOnRed = 0x4F;

TEST_F(PageTest, RowQueriesFollowTheBlankRule) {
    setRow(5, "ab", kWhiteOnBlue, 10);
    setRow(6, " ", kRedOnBlack, 30);  // a coloured space is text
    setRow(7, "z", kWhiteOnBlue, 80);
    EXPECT_EQ(firstTextColumn(4), 80);
    EXPECT_EQ(lastTextColumn(4), 1);
    EXPECT_EQ(firstTextColumn(5), 10);
    EXPECT_EQ(lastTextColumn(5), 11);
    EXPECT_EQ(firstTextColumn(6), 30);
    EXPECT_EQ(lastTextColumn(6), 30);
    EXPECT_EQ(firstTextColumn(7), 80);
    EXPECT_EQ(lastTextColumn(7), 80);
    EXPECT_TRUE(rowBlankFrom(12, 5));
    EXPECT_FALSE(rowBlankFrom(11, 5));
    EXPECT_FALSE(rowBlankFrom(1, 6));
    EXPECT_FALSE(pageIsBlank());
    for (int r = 5; r <= 7; ++r) blankRow(r);
    EXPECT_TRUE(pageIsBlank());
}

TEST_F(PageTest, OpenRowNeedsABlankRow23AndARowAboveIt) {
    setRow(4, "top");
    setRow(22, "low");
    EXPECT_EQ(openRow(4), 0);
    EXPECT_EQ(rowChars(4), "");
    EXPECT_EQ(rowChars(5), "top");
    EXPECT_EQ(rowChars(23), "low");
    EXPECT_EQ(openRow(5), -1);  // row 23 holds text
    EXPECT_EQ(rowChars(5), "top");
    blankRow(23);
    EXPECT_EQ(openRow(23), -1);
    EXPECT_EQ(openRow(3), -1);
}

TEST_F(PageTest, RemoveRowPullsUpAndBlanksRow23) {
    setRow(4, "a");
    setRow(5, "b");
    setRow(23, "z");
    EXPECT_EQ(removeRow(4), 0);
    EXPECT_EQ(rowChars(4), "b");
    EXPECT_EQ(rowChars(22), "z");
    EXPECT_EQ(rowChars(23), "");
    setRow(23, "y");
    EXPECT_EQ(removeRow(23), 0);
    EXPECT_EQ(rowChars(23), "");
    EXPECT_EQ(rowChars(22), "z");
    EXPECT_EQ(removeBlankRow(22), -1);  // not blank
    EXPECT_EQ(removeBlankRow(23), -1);  // the last row is never removed
    EXPECT_EQ(removeBlankRow(6), 0);
    EXPECT_EQ(rowChars(21), "z");
}

// A refused buffer leaves the page as it was; a request that moves no rows, or that is
// refused by its row check, asks for no buffer at all.
TEST_F(PageTest, RefusedBufferChangesNothingAndChecksComeFirst) {
    setRow(4, "abc");
    setRow(5, "def");
    refuseBuffers(1);
    EXPECT_EQ(removeBlankRow(4), -1);  // row with text: no buffer asked for
    EXPECT_EQ(openRow(23), -1);        // last row: no buffer asked for
    EXPECT_EQ(removeRow(23), 0);       // nothing moves: no buffer needed
    EXPECT_EQ(openRow(4), -1);         // this one meets the refusal
    EXPECT_EQ(rowChars(4), "abc");
    EXPECT_EQ(rowChars(5), "def");
    refuseBuffers(1);
    EXPECT_EQ(removeRow(4), -1);
    EXPECT_EQ(rowChars(4), "abc");
    EXPECT_EQ(rowChars(5), "def");
    EXPECT_EQ(removeRow(4), 0);
    EXPECT_EQ(rowChars(4), "def");
}

TEST_F(PageTest, CommandsWithoutRowBufferStillMarkAndCutFillsLineBuffer) {
    setRow(4, "abc");
    setRow(5, "def");
    gotoXY(2, 4);
    refuseBuffers(3);
    runEditCommand(key::enter);  // split: no buffer, nothing happens
    EXPECT_FALSE(editor.visit.modified);
    runEditCommand(key::ctrlY);
    EXPECT_TRUE(editor.visit.modified);
    runEditCommand(key::ctrlX);
    EXPECT_TRUE(editor.run.lineBufferFull);
    EXPECT_EQ(rowChars(4), "abc");
    EXPECT_EQ(rowChars(5), "def");
    EXPECT_EQ(editor.run.lineBuffer[0], 'a');
    EXPECT_EQ(cursorColumn(), 2);
    EXPECT_EQ(cursorRow(), 4);
}

TEST_F(PageTest, TypingUsesTheCurrentTextColourAndColourKeysSetIt) {
    gotoXY(1, 4);
    runEditCommand(key::alt2);  // red
    runEditCommand(key::alt0);  // on black
    EXPECT_EQ(editor.visit.textColor, kRedOnBlack);
    EXPECT_EQ(textAttribute(), kRedOnBlack);
    runEditCommand('a');
    runEditCommand(key::alt1);  // white
    runEditCommand(key::alt9);  // on red
    runEditCommand('b');
    runEditCommand(key::alt3);  // black
    runEditCommand(key::alt8);  // on blue
    runEditCommand('c');
    EXPECT_EQ(rowChars(4), "abc");
    EXPECT_EQ(cellAttr(1, 4), kRedOnBlack);
    EXPECT_EQ(cellAttr(2, 4), kWhiteOnRed);
    EXPECT_EQ(cellAttr(3, 4), 0x10);
    // Changing the colour recolours nothing already on the page.
    EXPECT_EQ(cellAttr(4, 4), kWhiteOnBlue);
    EXPECT_FALSE(isColourKey(key::altC));
    for (KeyCode k : {1120, 1121, 1122, 1127, 1128, 1129}) EXPECT_TRUE(isColourKey(k));
}

TEST_F(PageTest, ASpaceInAnotherColourIsText) {
    gotoXY(1, 4);
    runEditCommand(key::alt0);  // white on black
    runEditCommand(' ');
    EXPECT_EQ(cursorColumn(), 2);
    runEditCommand(key::home);
    runEditCommand(key::end);
    EXPECT_EQ(cursorColumn(), 2);
    // Enter at column 1 of that row splits it instead of opening a row below.
    runEditCommand(key::home);
    runEditCommand(key::enter);
    EXPECT_EQ(cellAttr(1, 5), 0x0F);
    EXPECT_TRUE(rowBlankFrom(1, 4));
    // A row ending in a coloured space is full for insertion.
    gotoXY(80, 6);
    runEditCommand(' ');
    gotoXY(1, 6);
    runEditCommand(key::alt8);
    runEditCommand('x');
    EXPECT_EQ(rowChars(6), "");
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(PageTest, CentringAndLineBufferKeepEveryAttribute) {
    setRow(4, "a", kRedOnBlack, 1);
    setRow(4, " ", kWhiteOnRed, 2);  // a coloured blank between the letters
    setRow(4, "b", kWhiteOnBlue, 3);
    gotoXY(1, 4);
    runEditCommand(key::altC);
    EXPECT_EQ(cellAttr(40, 4), kRedOnBlack);
    EXPECT_EQ(cellAttr(41, 4), kWhiteOnRed);
    EXPECT_EQ(charAt(42, 4), 'b');
    EXPECT_EQ(cellAttr(1, 4), pageAttribute());
    runEditCommand(key::ctrlX);
    gotoXY(5, 9);
    runEditCommand(key::ctrlV);
    EXPECT_EQ(cellAttr(40, 9), kRedOnBlack);
    EXPECT_EQ(cellAttr(41, 9), kWhiteOnRed);
    EXPECT_EQ(charAt(42, 9), 'b');
}

TEST_F(PageTest, ClearPageAdoptsTheTextColourSoTypingStillWorks) {
    setRow(4, "abc");
    gotoXY(3, 8);
    runEditCommand(key::alt2);
    runEditCommand(key::alt0);
    runEditCommand(key::ctrlD);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 4);
    EXPECT_EQ(editor.run.pageForeground, 4);
    EXPECT_EQ(editor.run.pageBackground, 0);
    EXPECT_EQ(pageAttribute(), kRedOnBlack);
    EXPECT_EQ(cellAttr(80, 23), kRedOnBlack);
    EXPECT_TRUE(pageIsBlank());
    runEditCommand('x');
    runEditCommand(key::enter);
    EXPECT_EQ(rowChars(4), "x");
    EXPECT_EQ(cursorRow(), 5);
}

TEST_F(PageTest, PageColoursComeFromTheLastCellOfALoadedPage) {
    struct Case {
        uint8_t ch, attr;
        int foreground, background;
    };
    for (const Case& c : {Case{' ', kRedOnBlack, 4, 0}, Case{' ', kWhiteOnRed, 15, 4},
                          Case{'x', kRedOnBlack, 15, 1}}) {
        setRow(23, std::string(1, static_cast<char>(c.ch)), c.attr, 80);
        takePageColoursFromPage();
        EXPECT_EQ(editor.run.pageForeground, c.foreground) << int(c.ch) << " " << int(c.attr);
        EXPECT_EQ(editor.run.pageBackground, c.background) << int(c.ch) << " " << int(c.attr);
    }
    resetPageColours();
    EXPECT_EQ(pageAttribute(), kWhiteOnBlue);
}

TEST_F(PageTest, InsToggleShowsMessageAndIndicator) {
    EXPECT_TRUE(runEditCommand(key::ins));
    EXPECT_FALSE(editor.visit.insertMode);
    EXPECT_EQ(headless::textAt(76, 1, 3), "SOP");
    EXPECT_EQ(headless::attrAt(76, 1), 0x40);
    EXPECT_EQ(rowChars(2), std::string(32, ' ') + "soprascrittura");
    EXPECT_TRUE(editor.visit.messageShown);
    EXPECT_EQ(cursorRow(), 4);  // the cursor is back on the page
    runEditCommand(key::ins);
    EXPECT_TRUE(editor.visit.insertMode);
    EXPECT_EQ(headless::textAt(76, 1, 3), "INS");
    EXPECT_NE(rowChars(2).find("inserimento"), std::string::npos);
    EXPECT_FALSE(editor.visit.modified);
}

struct ClearAnswer {
    const char* name;
    std::function<void()> answer;
    bool cleared;
};

TEST_F(PageTest, CtrlDOnAModifiedPageAsksFirst) {
    const ClearAnswer answers[] = {
        {"SI", [] { headless::key(key::enter); }, true},
        {"NO",
         [] {
             headless::keys({key::right, key::enter});
         },
         false},
        {"no dialog", [] { refuseBuffers(1); }, false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        blankRow(4);
        setRow(4, "abc");
        gotoXY(2, 6);
        editor.visit.modified = true;
        std::string question;
        bool dialog = std::string(a.name) != "no dialog";
        if (dialog) headless::action([&] { question = headless::screenDump(); });
        a.answer();
        runEditCommand(key::ctrlD);
        EXPECT_EQ(rowChars(4), a.cleared ? "" : "abc");
        EXPECT_TRUE(editor.visit.modified);
        if (dialog) {
            EXPECT_NE(question.find(cp437::toUtf8("modifica verrà persa. Continuo?"_cp)),
                      std::string::npos);
        }
        expectScriptDone();
        if (a.cleared) {
            EXPECT_EQ(cursorRow(), 4);
            EXPECT_EQ(cursorColumn(), 1);
        } else {
            EXPECT_EQ(cursorRow(), 6);
            EXPECT_EQ(cursorColumn(), 2);
        }
    }
}

// Two visits of different days: what was copied on the first can be pasted on the second.
TEST_F(PageTest, LineBufferIsKeptFromOneDayToTheNext) {
    setRow(4, "riunione" + std::string(72, ' '), kRedOnBlack);
    gotoXY(1, 4);
    runEditCommand(key::ctrlK);
    editor.visit = EditorVisit{};
    setTextColor(15);
    setTextBackground(1);
    clearScreen();
    gotoXY(1, 10);
    runEditCommand(key::ctrlV);
    EXPECT_EQ(rowChars(10), "riunione");
    EXPECT_EQ(cellAttr(1, 10), kRedOnBlack);
    EXPECT_EQ(cellAttr(20, 10), kRedOnBlack);  // blanks carry their attribute too
    EXPECT_TRUE(editor.visit.modified);
}

}  // namespace
