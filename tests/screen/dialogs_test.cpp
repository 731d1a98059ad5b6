/*
 * Runs the message box, the yes-or-no box and the one-line editor against a screen held in memory,
 * then compares its cells with a copy taken before the call. A test first queues keys, mouse
 * states and actions, and the call then works through that script until something ends it. An
 * action queued before the closing key therefore sees the box while it is open. What is left of
 * the script afterwards shows how much the call read. The boxes must give the screen back, while
 * the editor leaves typed characters in its field.
 */
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/buffer.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Repeats a whole string, since a box-drawing character takes several bytes in UTF-8 and the fill
// constructor of std::string repeats a single char. A count of zero gives an empty string.
std::string rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The attribute byte holds the background in its high half: R is the red panel, background 4 with
// black text, S the black shadow and B the button, black on 7.
const std::vector<AttrLegend> kLegend = {{'R', 0x40}, {'S', 0x00}, {'B', 0x70}};

using DialogTest = PatternScreenTest;

// 0xC9 is the corner ╔ in code page 437. charAt gives a signed byte, so the corner reads as -55
// and would not equal a plain 0xC9, which is 201; hence the cast.
bool messageBoxOpen() {
    return charAt(23, 9) == static_cast<int8_t>(0xC9);
}
// The question box starts one row higher than the message box, so the two checks cannot stand in
// for each other.
bool confirmBoxOpen() {
    return charAt(23, 8) == static_cast<int8_t>(0xC9);
}

// --- showMessage ---------------------------------------------------------------------

TEST_F(DialogTest, MessageBoxGoldenCells) {
    // The expectations sit in an action, which would be skipped without a failure if the box
    // returned early. This flag, checked after the call, proves that it ran.
    bool seen = false;
    headless::action([&] {
        seen = true;
        const std::string side = "║";
        // The block covers columns 23 to 61 and rows 9 to 17: a panel 36 cells wide, two cells of
        // shadow and one column beyond. The shadow at the side starts on the third row here, while
        // that of the question box starts on the second.
        expectCells(before, 23, 9,
                    {
                        "╔═Titolo" + rep("═", 27) + "╗xxx",
                        side + rep(" ", 34) + side + "xxx",
                        "║ Seconda riga" + rep(" ", 21) + side + "  x",
                        "║ Terza" + rep(" ", 28) + side + "  x",
                        side + rep(" ", 34) + side + "  x",
                        side + rep(" ", 13) + "   OK   ▄" + rep(" ", 12) + side + "  x",
                        side + rep(" ", 14) + rep("▀", 8) + rep(" ", 12) + side + "  x",
                        "╚" + rep("═", 34) + "╝  x",
                        "xx" + rep(" ", 36) + "x",
                    },
                    {
                        rep("R", 36) + "...",
                        rep("R", 36) + "...",
                        rep("R", 36) + "SS.",
                        rep("R", 36) + "SS.",
                        rep("R", 36) + "SS.",
                        rep("R", 14) + rep("B", 8) + rep("R", 14) + "SS.",
                        rep("R", 36) + "SS.",
                        rep("R", 36) + "SS.",
                        ".." + rep("S", 36) + ".",
                    },
                    kLegend);
        // Nothing outside the saved rectangle changes.
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenColumns; ++c)
                if (r < 9 || r > 17 || c < 23 || c > 61) {
                    // Screen positions count from 1 and the array from 0. The loop leaves out
                    // exactly the block compared above, so the two checks together cover the whole
                    // screen.
                    EXPECT_EQ(videoMemory().cells[r - 1][c - 1], before.cells[r - 1][c - 1]);
                }
        // The button starts at column 37 and its label has three blanks in front, so column 40 is
        // the O of OK.
        EXPECT_EQ(cursorColumn(), 40);
        EXPECT_EQ(cursorRow(), 14);
    });
    // The closing key has to be queued after the action, or the box would be gone before its cells
    // are compared, and before showMessage, which returns only once it has been closed.
    headless::key(key::esc);
    showMessage("Titolo", "Seconda riga", "Terza");
    EXPECT_TRUE(seen);
    expectScriptDone();
    expectUntouched();
}

TEST_F(DialogTest, MessageBoxClosesOnEnterSpaceLowerOAndEsc) {
    for (int k : {int{key::enter}, int{key::space}, int{'o'}, int{key::esc}}) {
        SCOPED_TRACE(k);
        // One key per round: the script must be empty and the screen restored before the next
        // round, so a key left unread is reported under its own trace.
        headless::key(k);
        showMessage("a", "b", "c");
        expectScriptDone();
        expectUntouched();
    }
}

TEST_F(DialogTest, MessageBoxIgnoresOtherKeysIncludingUpperO) {
    int stillOpen = 0;
    // An action follows each key and adds 1 if the corner is still there. A key that closed the
    // box would leave the later actions unread and the sum below 5.
    for (int k : {int{'O'}, int{'x'}, int{key::f2}, int{key::tab}, int{key::left}}) {
        headless::key(k);
        headless::action([&] { stillOpen += messageBoxOpen(); });
    }
    headless::key(key::esc);
    showMessage("a", "b", "c");
    EXPECT_EQ(stillOpen, 5);
    expectUntouched();
}

TEST_F(DialogTest, TextLinesAreCutTo32Characters) {
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ!?<>+-*/";  // 38, then more
    // 38 characters and two more make 40, eight over the limit of 32, so the cut falls well inside
    // the text.
    const std::string title = forty + "XY";
    headless::action([&] {
        // The title starts at column 25, so 32 characters fill columns 25 to 56. The 33rd cell,
        // column 57, must still be the border line, and on the text row below a blank.
        EXPECT_EQ(headless::textAt(25, 9, 33), title.substr(0, 32) + "═");
        EXPECT_EQ(headless::textAt(25, 11, 33), title.substr(0, 32) + " ");
        // Column 58 is the right side of the panel, which an uncut text would have overwritten.
        EXPECT_EQ(headless::textAt(58, 11, 1), "║");
        EXPECT_EQ(headless::textAt(25, 12, 33), rep(" ", 33));
    });
    headless::key(key::enter);
    showMessage(title, title, "");
    expectUntouched();
}

TEST_F(DialogTest, LineBreaksInATextStayInsideThePanel) {
    headless::action([&] {
        // The line feed takes up one cell that reads as a blank, so "cd" stays on row 11 and does
        // not move to the next row, and the cursor still ends on the button.
        EXPECT_EQ(headless::textAt(25, 11, 5), "ab cd");
        EXPECT_EQ(cursorRow(), 14);
    });
    headless::key(key::esc);
    showMessage("t", "ab\ncd", "e\rf");
    expectUntouched();
}

// The press is the same in all cases, on the button at column 40 and row 14. A case varies only
// where the button is let go and whether that closes the box.
struct MousePress {
    const char* name;
    int releaseColumn, releaseRow;
    bool closes;
};

class MessageMouseTest : public DialogTest, public ::testing::WithParamInterface<MousePress> {};

TEST_P(MessageMouseTest, PressOnOkActsOnlyWhenReleasedOnIt) {
    const MousePress& p = GetParam();
    bool pressedSeen = false;
    headless::mouseAt(40, 14, 1);
    headless::action([&] {
        // Pressed look: a blank on the surface, the label one cell right, no shadow.
        pressedSeen = true;
        // The nine cells start at the button's own column 37: one blank, then the eight cells of
        // the label at 38 to 45, where the last one covers the shadow mark ▄.
        EXPECT_EQ(headless::textAt(37, 14, 9), "    OK   ");
        EXPECT_EQ(headless::attrAt(37, 14), 0x40);
        EXPECT_EQ(headless::attrAt(38, 14), 0x70);
        EXPECT_EQ(headless::attrAt(45, 14), 0x70);
        EXPECT_EQ(headless::textAt(38, 15, 8), rep(" ", 8));
        // By the time this action runs the backend has counted 200 ms of delay or more, so the
        // pressed look lasts long enough to be seen.
        EXPECT_GE(headless::backend().delayedMs, 200);
    });
    headless::mouseAt(p.releaseColumn, p.releaseRow, 0);
    bool open = false;
    // Reached only when the release left the box open. In the closing cases this action is never
    // run, so open stays false and is not checked for them.
    headless::action([&] {
        open = messageBoxOpen();
        EXPECT_EQ(headless::textAt(37, 14, 9), "   OK   ▄");  // normal look again
        EXPECT_EQ(headless::textAt(38, 15, 8), rep("▀", 8));
    });
    headless::key(key::esc);
    showMessage("t", "", "");
    EXPECT_TRUE(pressedSeen);
    if (p.closes) {
        // Closed on the release: the Esc after it is still there for the caller.
        ASSERT_EQ(headless::backend().script.size(), 2u);
    } else {
        EXPECT_TRUE(open);
        expectScriptDone();
    }
    expectUntouched();
}

// Columns 37 and 44 are the first and last cells of the button at rest. Column 45 is covered by
// the label while it is pressed, yet a release there does not count: the active area does not
// shift with the look.
INSTANTIATE_TEST_SUITE_P(Release, MessageMouseTest,
                         ::testing::Values(MousePress{"first", 37, 14, true},
                                           MousePress{"last", 44, 14, true},
                                           MousePress{"right", 45, 14, false},
                                           MousePress{"below", 40, 15, false},
                                           MousePress{"far", 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, MessageBoxPressOutsideOkOrRightButtonDoesNothing) {
    int open = 0;
    // Column 36 is the last cell before the button.
    headless::mouseAt(36, 14, 1);
    headless::mouseAt(36, 14, 0);
    headless::mouseAt(40, 14, 2);  // right button
    headless::mouseAt(40, 14, 0);
    // Here the left button is down as well, but the state is 3 and not 1, and the box takes no
    // press from it.
    headless::mouseAt(40, 14, 3);  // both
    headless::mouseAt(40, 14, 0);
    headless::action([&] { open = messageBoxOpen(); });
    headless::key(key::esc);
    showMessage("t", "", "");
    EXPECT_TRUE(open);
    expectScriptDone();
    expectUntouched();
}

TEST_F(DialogTest, HeldButtonMovedOntoOkIsNotAPress) {
    // The button went down elsewhere: arriving on OK while held is not a click.
    int open = 0;
    headless::mouseAt(10, 10, 1);
    // The state stays 1 from one position to the next with no 0 between them, so this is one long
    // drag and not a second press.
    headless::mouseAt(40, 14, 1);
    headless::mouseAt(40, 14, 0);
    headless::action([&] { open = messageBoxOpen(); });
    headless::key(key::esc);
    showMessage("t", "", "");
    EXPECT_TRUE(open);
    expectScriptDone();
}

TEST_F(DialogTest, LostReleaseDoesNotFreezeTheBox) {
    // The terminal never reports the release: the next key ends the wait; the pointer
    // was dragged away first, so the box stays and the key closes it.
    headless::mouseAt(40, 14, 1);
    headless::mouseAt(5, 20, 1);
    // This one Esc does two things: still unread, it ends the wait for the release, then it is
    // read as the key that closes the box. That is why the script ends empty.
    headless::key(key::esc);
    showMessage("t", "", "");
    expectScriptDone();
    expectUntouched();
}

TEST_F(DialogTest, BoxesWithoutAMouseWorkFromTheKeyboard) {
    // Set before the first box opens, so that neither box finds a mouse. mouseActive must then
    // stay false through both calls.
    headless::backend().mousePresent = false;
    headless::key(key::enter);
    showMessage("t", "", "");
    EXPECT_FALSE(mouseActive);
    // Tab moves the focus from SI to NO, so the answer shows that both keys were read.
    headless::keys({key::tab, key::enter});
    EXPECT_EQ(askConfirm("t", "", ""), Answer::no);
    EXPECT_FALSE(mouseActive);
    expectScriptDone();
    expectUntouched();
}

TEST_F(DialogTest, RefusedBufferShowsNothing) {
    headless::key(key::esc);
    // One buffer request is refused. The Esc queued above is there to be found again: a box that
    // opened in spite of the refusal would have read it.
    refuseBuffers(1);
    showMessage("t", "l2", "l3");
    EXPECT_EQ(headless::backend().script.size(), 1u);  // no key was read
    expectUntouched();

    // The refusal is set again for the second box. The Esc from the first half still lies unread
    // and serves this check too.
    refuseBuffers(1);
    EXPECT_EQ(askConfirm("t", "l2", "l3"), Answer::notShown);
    EXPECT_EQ(headless::backend().script.size(), 1u);
    expectUntouched();
}

TEST_F(DialogTest, RefusedBufferLeavesThePointerAsItWas) {
    // Both starting states are tried, shown here and hidden further down, because a call that
    // simply switched the pointer on or off at its end would pass one of them by chance.
    mouseShow();
    ASSERT_TRUE(mouseActive);
    refuseBuffers(1);
    showMessage("t", "", "");
    EXPECT_TRUE(mouseActive);
    mouseHide();
    refuseBuffers(1);
    EXPECT_EQ(askConfirm("t", "", ""), Answer::notShown);
    EXPECT_FALSE(mouseActive);
}

TEST_F(DialogTest, NestedBoxesGiveBackEachOthersScreen) {
    bool innerRestored = false;
    // The message is opened from inside the question's script. It reads from the same queue, so
    // the first Enter below goes to the message and the second to the question.
    headless::action([&] {
        // This copy already contains the open question box, which is what the inner box has to put
        // back.
        VideoMemory outer = videoMemory();
        showMessage("dentro", "", "");
        innerRestored = videoMemory().cells == outer.cells &&
                        videoMemory().cursorColumn == outer.cursorColumn &&
                        videoMemory().textAttribute == outer.textAttribute;
    });
    headless::key(key::enter);  // closes the message
    headless::key(key::enter);  // answers the question
    EXPECT_EQ(askConfirm("fuori", "", ""), Answer::yes);
    EXPECT_TRUE(innerRestored);
    expectScriptDone();
    expectUntouched();
}

// --- askConfirm ----------------------------------------------------------------------

TEST_F(DialogTest, ConfirmBoxGoldenCells) {
    bool seen = false;
    headless::action([&] {
        seen = true;
        const std::string side = "║";
        // The button row adds up to the 36 cells of the panel: 5 + 8 + 10 + 8 + 5. That puts SI at
        // columns 28 to 35 and NO at 46 to 53.
        const std::vector<std::string> attrs = {
            rep("R", 36) + "...",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 5) + rep("B", 8) + rep("R", 10) + rep("B", 8) + rep("R", 5) + "SS.",
            rep("R", 36) + "SS.",
            rep("R", 36) + "SS.",
            ".." + rep("S", 36) + ".",
        };
        // The block spans rows 8 to 18. The focus marks ► and ◄ take the place of the outer blanks
        // of the label, so a button is eight cells wide with or without focus.
        expectCells(before, 23, 8,
                    {
                        "╔═Domanda" + rep("═", 26) + "╗xxx",
                        side + rep(" ", 34) + side + "  x",
                        side + rep(" ", 34) + side + "  x",
                        "║ Riga due" + rep(" ", 25) + side + "  x",
                        "║ Riga tre" + rep(" ", 25) + side + "  x",
                        side + rep(" ", 34) + side + "  x",
                        side + rep(" ", 34) + side + "  x",
                        side + rep(" ", 4) + "►  SI  ◄▄" + rep(" ", 9) + "   NO   ▄" + rep(" ", 3) +
                            side + "  x",
                        side + rep(" ", 5) + rep("▀", 8) + rep(" ", 10) + rep("▀", 8) +
                            rep(" ", 3) + side + "  x",
                        "╚" + rep("═", 34) + "╝  x",
                        "xx" + rep(" ", 36) + "x",
                    },
                    attrs, kLegend);
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenColumns; ++c)
                if (r < 8 || r > 18 || c < 23 || c > 61) {
                    EXPECT_EQ(videoMemory().cells[r - 1][c - 1], before.cells[r - 1][c - 1]);
                }
        // Column 31 is the S of SI, three cells into the button at 28; after Right the cursor is
        // on the N of NO, 46 + 3 = 49.
        EXPECT_EQ(cursorColumn(), 31);
        EXPECT_EQ(cursorRow(), 15);
    });
    headless::key(key::right);
    // Queued between Right and Enter, so it sees the box after the focus has moved and before the
    // answer closes it. Both buttons keep their colours; only the marks and the cursor move.
    headless::action([&] {
        EXPECT_EQ(headless::textAt(28, 15, 8), "   SI   ");
        EXPECT_EQ(headless::textAt(46, 15, 8), "►  NO  ◄");
        EXPECT_EQ(headless::attrAt(46, 15), 0x70);
        EXPECT_EQ(headless::attrAt(53, 15), 0x70);
        EXPECT_EQ(headless::attrAt(28, 15), 0x70);
        EXPECT_EQ(cursorColumn(), 49);
        EXPECT_EQ(cursorRow(), 15);
    });
    headless::key(key::enter);
    EXPECT_EQ(askConfirm("Domanda", "Riga due", "Riga tre"), Answer::no);
    EXPECT_TRUE(seen);
    expectScriptDone();
    expectUntouched();
}

// The result is the number behind Answer: 1 for yes, 0 for no.
struct ConfirmKeys {
    const char* name;
    std::vector<int> keys;
    int result;
};

class ConfirmKeysTest : public DialogTest, public ::testing::WithParamInterface<ConfirmKeys> {};

TEST_P(ConfirmKeysTest, KeysMoveTheFocusAndEnterAnswers) {
    for (int k : GetParam().keys) headless::key(k);
    // The cast ties this table to the numbers of the enum, so renumbering Answer would break these
    // cases.
    EXPECT_EQ(static_cast<int>(askConfirm("t", "", "")), GetParam().result);
    expectScriptDone();
    expectUntouched();
}

// Left and Right stop at the ends, so Right twice stays on NO, while Tab goes round and twice
// brings back SI. Letters are no shortcuts here, unlike the 'o' of the message box: 's' and 'n'
// leave the focus alone and the final Enter still answers SI.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConfirmKeysTest,
    ::testing::Values(ConfirmKeys{"EnterAtOnce", {key::enter}, 1},
                      ConfirmKeys{"RightEnter", {key::right, key::enter}, 0},
                      ConfirmKeys{"RightLeftEnter", {key::right, key::left, key::enter}, 1},
                      ConfirmKeys{"RightRightEnter", {key::right, key::right, key::enter}, 0},
                      ConfirmKeys{"LeftOnSi", {key::left, key::enter}, 1},
                      ConfirmKeys{"TabEnter", {key::tab, key::enter}, 0},
                      ConfirmKeys{"TabTwice", {key::tab, key::tab, key::enter}, 1},
                      ConfirmKeys{"EscDoesNothing", {key::esc, key::esc, key::enter}, 1},
                      ConfirmKeys{"OtherKeysDoNothing",
                                  {'s', 'n', 'S', 'N', key::space, key::shiftTab, key::up, key::f2,
                                   key::enter},
                                  1},
                      ConfirmKeys{"EscWithNoFocused", {key::tab, key::esc, key::enter}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, EscLeavesTheQuestionOpen) {
    bool open = false;
    headless::key(key::esc);
    headless::action([&] { open = confirmBoxOpen(); });
    // Esc does not end the question, so an Enter must follow for the call to return.
    headless::key(key::enter);
    askConfirm("t", "", "");
    EXPECT_TRUE(open);
}

TEST_F(DialogTest, ConfirmPlacesThePointerOnTheBox) {
    // Zero is not a screen position, so an action that never ran would fail the checks below.
    int column = 0, row = 0;
    headless::action([&] {
        column = headless::backend().mouse.column;
        row = headless::backend().mouse.row;
    });
    headless::key(key::enter);
    askConfirm("t", "", "");
    // Row 14 is just above the button row 15, so the pointer starts near SI without being on a
    // button.
    EXPECT_EQ(column, 34);
    EXPECT_EQ(row, 14);
}

// The press is on row 15 in all cases, so only its column is given; the release has a row of its
// own.
struct ConfirmPress {
    const char* name;
    int pressColumn, releaseColumn, releaseRow;
    int result;  // -1: the box stays open and Enter (SI) answers
};

class ConfirmMouseTest : public DialogTest, public ::testing::WithParamInterface<ConfirmPress> {};

TEST_P(ConfirmMouseTest, ButtonActsOnlyWhenReleasedOnIt) {
    const ConfirmPress& p = GetParam();
    headless::mouseAt(p.pressColumn, 15, 1);
    headless::action([&] {
        // The pressed button: blank at its column, label one cell right, no shadow.
        int x = p.pressColumn < 40 ? 28 : 46;
        EXPECT_EQ(headless::attrAt(x, 15), 0x40);
        // The pressed label is drawn without focus marks, even on SI, which has the focus at that
        // moment.
        EXPECT_EQ(headless::textAt(x + 1, 15, 8), std::string(x == 28 ? "   SI   " : "   NO   "));
        EXPECT_EQ(headless::textAt(x + 1, 16, 8), rep(" ", 8));
    });
    headless::mouseAt(p.releaseColumn, p.releaseRow, 0);
    // Run only in the cases with result -1; otherwise the release has already ended the call.
    headless::action([&] {
        // Released elsewhere: normal look and focus marks back (SI still focused).
        EXPECT_EQ(headless::textAt(28, 15, 9), "►  SI  ◄▄");
        EXPECT_EQ(headless::textAt(46, 15, 9), "   NO   ▄");
        EXPECT_EQ(headless::textAt(29, 16, 8), rep("▀", 8));
        EXPECT_EQ(headless::textAt(47, 16, 8), rep("▀", 8));
        EXPECT_EQ(cursorColumn(), 31);
    });
    headless::key(key::enter);
    int r = static_cast<int>(askConfirm("t", "", ""));
    if (p.result >= 0) {
        EXPECT_EQ(r, p.result);
        EXPECT_EQ(headless::backend().script.size(), 2u);  // the action and Enter unread
    } else {
        // The Enter answers for the focused SI, also where the press was on NO, because a
        // cancelled press does not move the focus.
        EXPECT_EQ(r, 1);
        expectScriptDone();
    }
    expectUntouched();
}

// The first two cases press one end of a button and release on the other, so the whole width
// counts. SiOnNo shows that a release on the other button is no answer, and column 54 is one cell
// past NO.
INSTANTIATE_TEST_SUITE_P(Release, ConfirmMouseTest,
                         ::testing::Values(ConfirmPress{"SiOnSi", 28, 35, 15, 1},
                                           ConfirmPress{"NoOnNo", 53, 46, 15, 0},
                                           ConfirmPress{"SiOnNo", 30, 50, 15, -1},
                                           ConfirmPress{"NoOffRight", 50, 54, 15, -1},
                                           ConfirmPress{"NoBelow", 50, 50, 16, -1},
                                           ConfirmPress{"SiFar", 30, 80, 25, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ConfirmPressOffTheButtonsDoesNothing) {
    // These are the cells just outside the two buttons: 27 and 36 around SI, 45 and 54 around NO.
    for (int column : {27, 36, 45, 54}) {
        headless::mouseAt(column, 15, 1);
        headless::mouseAt(column, 15, 0);
    }
    headless::mouseAt(30, 16, 1);  // the shadow row
    headless::mouseAt(30, 16, 0);
    headless::key(key::enter);
    EXPECT_EQ(askConfirm("t", "", ""), Answer::yes);
    expectScriptDone();
}

TEST_F(DialogTest, MouseNoDoesNotMoveTheKeyboardFocus) {
    // Cancelled press on NO, then Enter: the focus stayed on SI.
    headless::mouseAt(50, 15, 1);
    headless::mouseAt(10, 10, 0);
    headless::key(key::enter);
    EXPECT_EQ(askConfirm("t", "", ""), Answer::yes);
}

TEST_F(DialogTest, ConfirmLostReleaseEndsTheWait) {
    // Held on NO, then a key: the buttons read as up where the pointer was, on NO.
    headless::mouseAt(50, 15, 1);
    // Read as a key, this Enter would answer SI, which has the focus. Getting NO shows that the
    // press was completed instead.
    headless::key(key::enter);
    EXPECT_EQ(askConfirm("t", "", ""), Answer::no);
    // The key that ended the wait stays for whoever reads next.
    EXPECT_EQ(headless::backend().script.size(), 1u);
    expectUntouched();
}

// --- editLine ------------------------------------------------------------------------

class EditLineTest : public PatternScreenTest {
  protected:
    // The field fills columns 10 to 19. The cursor may also stand on column 20, just after it,
    // which is where a full field leaves it.
    static constexpr int kColumn = 10, kRow = 5, kLength = 10;
    // The base set-up comes first, as it would draw over the field. Colours alternate by column,
    // 0x1F on odd and 0x2E on even ones, so an echo that painted one colour or moved colours along
    // with the text would show. The copy is then taken again, or the prepared field would count as
    // a change.
    void SetUp() override {
        PatternScreenTest::SetUp();
        auto& cells = videoMemory().cells;
        for (int c = kColumn; c < kColumn + kLength; ++c)
            cells[kRow - 1][c - 1] = Cell{' ', static_cast<uint8_t>(c % 2 ? 0x1F : 0x2E)};
        before = videoMemory();
    }
    // Writes characters only and leaves the colours. The text must fit the field's ten cells, and
    // a shorter one leaves the cells after it as they were.
    void setField(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            videoMemory().cells[kRow - 1][kColumn - 1 + i].ch = static_cast<uint8_t>(text[i]);
        before = videoMemory();
    }
    // Everything but the field's characters (and the cursor) as before.
    void expectOnlyFieldCharsChanged() {
        const VideoMemory& now = videoMemory();
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenColumns; ++c) {
                const Cell& a = now.cells[r - 1][c - 1];
                const Cell& b = before.cells[r - 1][c - 1];
                if (r == kRow && c >= kColumn && c < kColumn + kLength)
                    EXPECT_EQ(a.attr, b.attr) << "column " << c;
                else
                    EXPECT_EQ(a, b) << "column " << c << " row " << r;
            }
        EXPECT_EQ(now.textAttribute, before.textAttribute);
    }
    // textAt gives UTF-8 back, so accented letters compare directly with the expected text.
    std::string field() { return headless::textAt(kColumn, kRow, kLength); }
};

struct EditCase {
    const char* name;
    std::string initial;
    std::vector<int> keys;  // Enter is added unless the keys end with Esc
    std::string expected;   // the field as returned (10 characters)
    int cursor;             // the cursor column when the line ends
};

class EditLineCases : public EditLineTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineCases, KeysEditTheFieldInPlace) {
    const EditCase& c = GetParam();
    setField(c.initial);
    for (int k : c.keys) headless::key(k);
    // Enter ends the line for all the cases, so a case lists just its editing keys.
    headless::key(key::enter);
    char buffer[kLength + 1];
    // The filling leaves no zero byte in the buffer, so a missing terminator or an unwritten
    // position cannot pass as a correct result. The array has one byte more than the field for
    // that terminator.
    std::memset(buffer, '#', sizeof buffer);
    char* r = editLine(kColumn, kRow, buffer, kLength);
    ASSERT_EQ(r, buffer);
    // The buffer holds code page 437, one byte per cell: "àè" and eight blanks are 10 bytes there
    // but 12 in UTF-8, hence the conversion.
    EXPECT_EQ(std::string(buffer), cp437::fromUtf8(c.expected));
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kLength));
    EXPECT_EQ(field(), c.expected);
    EXPECT_EQ(cursorColumn(), c.cursor);
    EXPECT_EQ(cursorRow(), kRow);
    expectOnlyFieldCharsChanged();
    expectScriptDone();
}

// Typing pushes the rest to the right: 'x' and 'y' before "abc" give "xyabc" with the cursor at 10
// + 2 = 12. In a full field nothing can be pushed, so 'z' is refused and the last character is
// kept. Backspace from column 20 removes the character at 19 and stops there. The codes 133 and
// 138 are à and è in code page 437.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineCases,
    ::testing::Values(
        EditCase{"UntouchedBlankField", "", {}, "          ", 10},
        EditCase{"InitialTextKept", "abc", {}, "abc       ", 10},
        EditCase{"TypingInsertsAtTheCursor", "abc", {'x', 'y'}, "xyabc     ", 12},
        EditCase{"TypeTenThenRefused",
                 "",
                 {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'X', 'Y'},
                 "0123456789",
                 20},
        EditCase{"FullFieldRefusesInsertInside", "abcdefghij", {key::right, 'z'}, "abcdefghij", 11},
        EditCase{"AccentedLetter", "", {133, 138}, "àè        ", 12},
        EditCase{"BackspaceAtFirstCellDoesNothing", "abc", {key::backspace}, "abc       ", 10},
        EditCase{"BackspaceDeletesLeft",
                 "abcd",
                 {key::right, key::right, key::backspace},
                 "acd       ",
                 11},
        EditCase{"BackspaceAfterTheField",
                 "abcdefghij",
                 {key::right, key::right, key::right, key::right, key::right, key::right,
                  key::right, key::right, key::right, key::right, key::backspace},
                 "abcdefghi ",
                 19},
        EditCase{"DelAtTheCursor", "abcd", {key::right, key::del}, "acd       ", 11},
        EditCase{"DelOnTheLastCell",
                 "abcdefghij",
                 {key::right, key::right, key::right, key::right, key::right, key::right,
                  key::right, key::right, key::right, key::del},
                 "abcdefghi ",
                 19},
        EditCase{"DelAfterTheFieldDoesNothing",
                 "abcdefghij",
                 {key::right, key::right, key::right, key::right, key::right, key::right,
                  key::right, key::right, key::right, key::right, key::del},
                 "abcdefghij",
                 20},
        EditCase{"RightStopsJustAfterTheField",
                 "ab",
                 {key::right, key::right, key::right, key::right, key::right, key::right,
                  key::right, key::right, key::right, key::right, key::right, key::right},
                 "ab        ",
                 20},
        EditCase{"NoTypingAfterTheField",
                 "ab",
                 {key::right, key::right, key::right, key::right, key::right, key::right,
                  key::right, key::right, key::right, key::right, 'z'},
                 "ab        ",
                 20},
        EditCase{"LeftStopsAtTheFirstCell", "ab", {key::left, key::left, 'z'}, "zab       ", 11},
        EditCase{"OtherKeysIgnored",
                 "ab",
                 {key::up, key::down, key::home, key::end, key::f2, key::tab, 1, 31},
                 "ab        ",
                 10},
        EditCase{
            "BlanksInsideCountAsText", "a  b", {key::right, key::del, key::del}, "ab        ", 11}),
    [](const auto& info) { return std::string(info.param.name); });

// A paste is typed up to its first line end; the rest of that paste is left out, and a
// pasted line end or tab never ends or leaves the field. Keys typed after it, or a
// second paste, count again.
TEST_F(EditLineTest, PasteGivesItsFirstLineOnly) {
    // The script is a function because the input has to be queued in its own round, after the
    // previous one has used up its script.
    struct Case {
        const char* name;
        std::function<void()> script;  // Enter is typed after it
        std::string expected;
    } cases[] = {
        {"one line", [] { headless::paste("05/09"); }, "05/09     "},
        {"two lines", [] { headless::paste("ab\ncd\nef"); }, "ab        "},
        {"line end first", [] { headless::paste("\nxyz"); }, "          "},
        {"a tab is no key", [] { headless::paste("a\tb"); }, "ab        "},
        {"longer than the field", [] { headless::paste("0123456789AB"); }, "0123456789"},
        {"typed after",
         [] {
             headless::paste("ab\ncd");
             headless::key('x');
         },
         "abx       "},
        {"a second paste",
         [] {
             headless::paste("ab\ncd");
             headless::paste("ef\ngh");
         },
         "abef      "},
    };
    for (const Case& c : cases) {
        // Ten blanks are written because the text accepted in the previous round is still in the
        // cells and would otherwise be taken as initial text.
        setField(std::string(kLength, ' '));
        c.script();
        headless::key(key::enter);
        char buffer[kLength + 1];
        ASSERT_EQ(editLine(kColumn, kRow, buffer, kLength), buffer) << c.name;
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
        // Also proves that the left-out lines of a paste were taken from the queue and cannot leak
        // into the next round.
        expectScriptDone();
    }
}

TEST_F(EditLineTest, EscReturnsNothingAndLeavesWhatWasTyped) {
    headless::keys({'a', 'b', key::esc});
    char buffer[kLength + 1] = "untouched";
    // The null return is the sign that the line was given up: the caller's buffer is not written,
    // although the typed "ab" stays on the screen.
    EXPECT_EQ(editLine(kColumn, kRow, buffer, kLength), nullptr);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(field(), "ab        ");
    expectOnlyFieldCharsChanged();
    expectScriptDone();
}

TEST_F(EditLineTest, EchoKeepsEachCellsColours) {
    // After Left the cursor is on the 'c' in column 12, so Backspace removes the 'b' and the 'c'
    // moves to column 11. It must take on the colour of that cell and leave its old one behind.
    headless::keys({'a', 'b', 'c', key::left, key::backspace, key::enter});
    char buffer[kLength + 1];
    ASSERT_NE(editLine(kColumn, kRow, buffer, kLength), nullptr);
    EXPECT_STREQ(buffer, "ac        ");
    expectOnlyFieldCharsChanged();
}

TEST_F(EditLineTest, FieldReachingColumn80ReturnsAtOnce) {
    headless::key(key::enter);
    char buffer[11] = "xxxxxxxxxx";
    // The cursor needs a cell after the field. Here that would be 70 + 10 = 80, and in the next
    // call 79 + 1 = 80, and both are refused before the field or the buffer is touched.
    EXPECT_EQ(editLine(70, kRow, buffer, 10), nullptr);
    EXPECT_EQ(editLine(79, kRow, buffer, 1), nullptr);
    EXPECT_EQ(headless::backend().script.size(), 1u);  // no key read
    EXPECT_STREQ(buffer, "xxxxxxxxxx");
    expectUntouched();
}

TEST_F(EditLineTest, LongestFieldEndsAtColumn79) {
    // Blanks make room for the typed 'z', as a full field refuses an insertion. The sum 69 + 10 =
    // 79 is the highest one accepted.
    for (int c = 69; c <= 78; ++c) videoMemory().cells[kRow - 1][c - 1].ch = ' ';
    headless::keys({'z', key::enter});
    char buffer[11];
    ASSERT_NE(editLine(69, kRow, buffer, 10), nullptr);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(charAt(80, kRow), before.cells[kRow - 1][79].ch);
}

}  // namespace
