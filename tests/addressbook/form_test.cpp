/*
 * Checks the entry form: its look, which screen cells belong to which item, editing in a box,
 * moves between items, mouse presses and pasted text. Tests of its behaviour draw the blank form
 * with openBlankForm(), queue keys, mouse states and checks, and then call editField() for one box
 * or runFormItems() for the whole form, which take the queue in order. The golden test reaches the
 * form through the browse screen instead. An action sees the screen as it is when its turn comes,
 * so it is queued before the key that ends the work. Columns and rows count from 1.
 */
#include <gtest/gtest.h>

#include <array>

#include "addressbook/browse_screen.h"
#include "addressbook/entry_form.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/addressbook/book_fixture.h"
#include "tests/addressbook/screen_helpers.h"

namespace {

using headless::action;
using headless::click;
using headless::keys;
using headless::mouseAt;
using headless::textAt;

// The whole screen of 80 by 25 cells. A box is one cell wider inside than the text it takes: the
// surname's has 30 columns, 7 to 36, for 29 characters, and the last is the end cell, where the
// cursor can stand but nothing is typed.
const std::array<const char*, 25> kGoldenForm = {
    "     società                                                                    ",
    "     ┌───────────────────────────────────────────────────────────────┐          ",
    "     │                                                               │          ",
    "     └───────────────────────────────────────────────────────────────┘          ",
    "     cognome                          nome                                      ",
    "     ┌──────────────────────────────┐ ┌──────────────────────────────┐          ",
    "     │                              │ │                              │          ",
    "     └──────────────────────────────┘ └──────────────────────────────┘          ",
    "     via o piazza                           n.         C.A.P.                   ",
    "     ┌─────────────────────────────────┐    ┌─────┐    ┌─────────────┐          ",
    "     │                                 │    │     │    │             │          ",
    "     └─────────────────────────────────┘    └─────┘    └─────────────┘          ",
    "     comune di residenza                                       prov.            ",
    "     ┌────────────────────────────────────────────────────┐    ┌─────┐          ",
    "     │                                                    │    │     │          ",
    "     └────────────────────────────────────────────────────┘    └─────┘          ",
    "     telefono casa         telefono ufficio       cellulare                     ",
    "     ┌──────────────────┐  ┌──────────────────┐   ┌──────────────────┐          ",
    "     │                  │  │                  │   │                  │          ",
    "     └──────────────────┘  └──────────────────┘   └──────────────────┘    OK   ▄",
    "     fax                   sito internet                                ▀▀▀▀▀▀▀▀",
    "     ┌──────────────────┐  ┌─────────────────────────────────────────┐          ",
    "     │                  │  │                                         │  CANCEL ▄",
    "     └──────────────────┘  └─────────────────────────────────────────┘  ▀▀▀▀▀▀▀▀",
    "                                                                                ",
};

class FormTest : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        addressBookState.focus = 0;
    }
    // The blank entry form on its own, as editRecord draws it.
    void openBlankForm() {
        // Colour 7 on background 1 is the attribute 0x17 that the tests look for in the edit
        // cells.
        setTextColor(7);
        setTextBackground(1);
        clearScreen();
        printEntryForm();
        mouseShow();
        drawFormButtons();
    }
    void visit() {
        EXPECT_EQ(runBrowseScreen(), 0);
        expectScriptDone();
    }
    void threeEntries() { writeBookFile({named("Cesari"), named("Amati"), named("Bruni")}); }
};

// ---- the form and its items ----

TEST_F(FormTest, GoldenBlankForm) {
    settle();
    // The book is empty here; F2 opens the form for a new entry, drawn by the program itself and
    // not by openBlankForm().
    press(key::f2);
    action([] {
        // Rows count from 1 and the table from 0; the row number is printed with a failure.
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(headless::rowText(r), kGoldenForm[r - 1]) << r;
        EXPECT_EQ(headless::attrAt(7, 3), 0x17);
        EXPECT_EQ(headless::attrAt(6, 2), 0x17);
        EXPECT_EQ(headless::attrAt(72, 20), 0x47);  // OK face
        EXPECT_EQ(headless::attrAt(80, 20), 0x10);  // its shadow
        EXPECT_TRUE(cursorAt(7, 3));
    });
    press(key::esc);
    settle();
    press(key::esc);
    visit();
}

TEST(FormItems, MouseAreasCoverTheEditCellsAndTheEndCell) {
    struct Case {
        // Items 0 to 12 are the boxes in Tab order, 13 is OK and 14 is CANCEL; -1 means that the
        // cell belongs to no item.
        int column, row, item;
    };
    // The surname shows the rule for a box: columns 7 to 35 are its 29 edit cells, 36 is the end
    // cell and still counts, 37 is the box line and gives -1. OK is the eight columns of its face,
    // 72 to 79; its shadow, in column 80 and in the row below, gives -1.
    const Case cases[] = {
        {7, 3, 0},    {68, 3, 0},   {69, 3, 0},   {70, 3, -1},  {6, 3, -1},   {7, 2, -1},
        {36, 7, 1},   {37, 7, -1},  {40, 7, 2},   {69, 7, 2},   {46, 11, 4},  {50, 11, 4},
        {51, 11, -1}, {57, 11, 5},  {7, 15, 6},   {65, 15, 7},  {69, 15, 7},  {24, 19, 8},
        {29, 19, 9},  {52, 19, 10}, {7, 23, 11},  {29, 23, 12}, {69, 23, 12}, {72, 20, 13},
        {79, 20, 13}, {80, 20, -1}, {73, 21, -1}, {72, 23, 14}, {79, 23, 14}, {1, 25, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formItemAt(c.column, c.row), c.item) << c.column << "," << c.row;
}

// ---- editing inside one box ----

struct EditCase {
    const char* what;
    int item;
    std::vector<int> typed;
    const char* cells;  // the box's edit cells afterwards, trailing blanks dropped
    int cursor;         // offset from the first edit cell
};

// Turns UTF-8 text into key codes, one for each CP437 character. The cast keeps codes above 127
// positive: à is 0x85, which is 133 as a key but would be -123 where char is signed.
std::vector<int> chars(const char* s) {
    std::vector<int> out;
    for (char c : cp437::fromUtf8(s)) out.push_back(static_cast<uint8_t>(c));
    return out;
}

// Joins key lists, so that the tables below can write a script as chars("ABC") + L + L. The left
// list is taken by value, so the shared lists such as L are not changed.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FormTest, InsertionOnlyEditing) {
    const std::vector<int> L{key::left}, R{key::right}, BS{key::backspace}, DEL{key::del};
    // The insertion case traced: ABC leaves the cursor at offset 3, two Lefts bring it to 1, and X
    // goes in there, giving AXBC with the cursor at 2. Backspace then takes the X out again, back
    // to ABC and 1, and Del removes the B under the cursor, giving AC. In a box of four, offset 4
    // is the end cell, and Right goes no further.
    const EditCase cases[] = {
        {"four cells take four", 4, chars("12345"), "1234", 4},
        {"end cell takes nothing", 4, chars("12") + R + R + R + R + chars("9"), "12", 4},
        {"a full box takes nothing", 4, chars("1234") + L + L + chars("x"), "1234", 2},
        {"insert in the middle", 1, chars("ABC") + L + L + chars("X"), "AXBC", 2},
        {"backspace", 1, chars("ABC") + L + L + chars("X") + BS, "ABC", 1},
        {"del", 1, chars("ABC") + L + L + chars("X") + BS + DEL, "AC", 1},
        {"backspace on the first cell", 1, chars("AB") + L + L + BS, "AB", 0},
        {"left stops at the first cell", 1, L + chars("Z"), "Z", 1},
        {"right stops at the end cell", 4, R + R + R + R + R + R, "", 4},
        {"del on the end cell", 4, chars("1234") + DEL, "1234", 4},
        {"del under the last character", 4, chars("1234") + L + DEL, "123", 3},
        {"accented letters", 1, chars("Società"), "Società", 7},
        {"keys that are no text", 1, std::vector<int>{1, 31, key::f5, key::home} + chars("a"), "a",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::install();
        openBlankForm();
        const FormItem& it = formItem(c.item);
        for (int k : c.typed) press(k);
        std::string want = c.cells;
        int x = it.x, y = it.y, length = it.length, cursor = c.cursor;
        action([=] {
            EXPECT_EQ(trimmed(textAt(x, y, length)), want);
            EXPECT_TRUE(cursorAt(x + cursor, y)) << cursorColumn();
            // Text that ran past the edit cells would show here, in the end cell or over the box
            // line.
            EXPECT_EQ(textAt(x + length, y, 2), " │");  // the end cell and the box
            for (int i = 0; i < length; ++i) EXPECT_EQ(headless::attrAt(x + i, y), 0x17);
        });
        // Queued after the action, so the box is checked while it is still being edited. Enter
        // then makes editField() return.
        press(key::enter);
        EXPECT_EQ(editField(it.x, it.y, it.length), FieldEnd::next);
        expectScriptDone();
    }
}

TEST_F(FormTest, WhatEndsTheWorkOnABox) {
    const std::pair<int, FieldEnd> cases[] = {
        {key::enter, FieldEnd::next},        {key::tab, FieldEnd::next},
        {key::shiftTab, FieldEnd::previous}, {key::f1, FieldEnd::confirm},
        {key::esc, FieldEnd::cancel},
    };
    for (auto [k, result] : cases) {
        SCOPED_TRACE(k);
        openBlankForm();
        press(k);
        // This is the surname's box, called directly: the result says how the work ended, and
        // going to another item is left to runFormItems().
        EXPECT_EQ(editField(7, 7, 29), result);
        expectScriptDone();
    }
}

TEST_F(FormTest, EnterDropsThePendingKeys) {
    openBlankForm();
    // The three keys wait together with nothing between them to stop the dropping, so X and Y go
    // with the Enter: they are neither typed into the box nor left in the script. This is why
    // other scripts put settle() after an Enter or a Tab.
    keys({key::enter, 'X', 'Y'});
    EXPECT_EQ(editField(7, 7, 29), FieldEnd::next);
    expectScriptDone();
    EXPECT_EQ(textAt(7, 7, 2), "  ");
}

// ---- moving between items ----

TEST_F(FormTest, TabAndShiftTabGoRoundTheFifteenItems) {
    openBlankForm();
    // Thirteen Tabs from item 0 pass the other boxes and stop on OK, item 13.
    for (int i = 0; i < 13; ++i) {
        press(key::tab);
        settle();
    }
    action([] {
        // On a button the cursor stands on the first letter, here the O in column 75, and the
        // marks take the two ends of the face.
        EXPECT_TRUE(cursorAt(75, 20));
        EXPECT_EQ(textAt(72, 20, 8), "►  OK  ◄");
    });
    press(key::tab);
    settle();
    action([] {
        EXPECT_TRUE(cursorAt(73, 23));
        EXPECT_EQ(textAt(72, 20, 8), "   OK   ");
        EXPECT_EQ(textAt(72, 23, 8), "►CANCEL◄");
    });
    // CANCEL is the last item, so Tab wraps round to the company box and the marks are taken off.
    press(key::tab);
    settle();
    action([] {
        EXPECT_TRUE(cursorAt(7, 3));
        EXPECT_EQ(textAt(72, 23, 8), " CANCEL ");
    });
    // Shift-Tab wraps the other way: from the first box to CANCEL, then OK, then the website, item
    // 12.
    press(key::shiftTab);
    action([] { EXPECT_TRUE(cursorAt(73, 23)); });
    press(key::shiftTab);
    action([] { EXPECT_TRUE(cursorAt(75, 20)); });
    press(key::shiftTab);
    action([] {
        EXPECT_TRUE(cursorAt(29, 23));  // website
        EXPECT_EQ(textAt(72, 20, 8), "   OK   ");
    });
    press(key::esc);
    EXPECT_EQ(runFormItems(), FieldEnd::cancel);
    expectScriptDone();
}

TEST_F(FormTest, EnterGoesToTheNextBoxAndF1Confirms) {
    openBlankForm();
    press(key::enter);
    settle();
    action([] { EXPECT_TRUE(cursorAt(7, 7)); });
    // F1 confirms straight from a box, without going to OK first.
    press(key::f1);
    EXPECT_EQ(runFormItems(), FieldEnd::confirm);
    expectScriptDone();
}

TEST_F(FormTest, OnAButtonEscAndF1DoNothingAndEnterPressesIt) {
    // 1 stands for OK and 0 for CANCEL. From the first box, one Shift-Tab reaches CANCEL and two
    // reach OK.
    for (auto [button, result] :
         {std::pair{1, FieldEnd::confirm}, std::pair{0, FieldEnd::cancel}}) {
        openBlankForm();
        press(key::shiftTab);
        if (button == 1) press(key::shiftTab);
        // If Esc or F1 closed the form here, runFormItems() would return with events still in the
        // script, and expectScriptDone() would fail.
        keys({key::esc, key::f1, 'a'});
        const bool onOk = button == 1;
        action([onOk] { EXPECT_TRUE(onOk ? cursorAt(75, 20) : cursorAt(73, 23)); });
        press(key::enter);
        EXPECT_EQ(runFormItems(), result);
        expectScriptDone();
    }
}

TEST_F(FormTest, AClickGoesToTheBoxUnderThePointer) {
    openBlankForm();
    click(55, 7);  // firstName
    // The cursor goes to the first cell of the box, column 40, and not to the clicked column 55.
    action([] { EXPECT_TRUE(cursorAt(40, 7)); });
    click(6, 15);  // the box line: no item
    click(30, 25);
    action([] { EXPECT_TRUE(cursorAt(40, 7)); });
    click(36, 7);  // surname's end cell
    action([] { EXPECT_TRUE(cursorAt(7, 7)); });
    // From the surname the first goes to the company and the second wraps to CANCEL. They can be
    // queued together because Shift-Tab, unlike Tab, leaves the pending keys alone.
    keys({key::shiftTab, key::shiftTab});  // to CANCEL, then a click on a box
    action([] { EXPECT_EQ(textAt(72, 23, 8), "►CANCEL◄"); });
    click(10, 3);
    action([] {
        EXPECT_TRUE(cursorAt(7, 3));
        EXPECT_EQ(textAt(72, 23, 8), " CANCEL ");
    });
    press(key::esc);
    EXPECT_EQ(runFormItems(), FieldEnd::cancel);
    expectScriptDone();
}

TEST_F(FormTest, HeldButtonOnABoxClicksOnce) {
    openBlankForm();
    // The button is reported down three times, the pointer moves by a column and no release
    // follows, yet this is one click: x is typed at column 40 and the cursor goes on to 41.
    mouseAt(55, 7, 1);
    mouseAt(56, 7, 1);
    mouseAt(56, 7, 1);
    keys({'x'});
    action([] {
        EXPECT_EQ(textAt(40, 7, 1), "x");
        EXPECT_TRUE(cursorAt(41, 7));
    });
    press(key::esc);
    EXPECT_EQ(runFormItems(), FieldEnd::cancel);
    expectScriptDone();
}

TEST_F(FormTest, AClickGoesWhereThePressWasNotWhereThePointerWentNext) {
    openBlankForm();
    mouseAt(55, 7, 1);  // firstName pressed...
    mouseAt(10, 3, 1);  // ...and dragged over company before the release
    mouseAt(10, 3, 0);
    // The x shows which box has the cursor: it has to land in firstName, where the press was, and
    // company has to stay blank.
    press('x');
    action([] {
        EXPECT_EQ(textAt(40, 7, 1), "x");
        EXPECT_EQ(textAt(7, 3, 1), " ");
    });
    press(key::esc);
    EXPECT_EQ(runFormItems(), FieldEnd::cancel);
    expectScriptDone();
}

struct ButtonClickCase {
    const char* what;
    int pressColumn, pressRow, releaseColumn, releaseRow;
    bool closes;  // false: the form stays open
    // What runFormItems() has to return when closes is true; not read otherwise.
    FieldEnd result;
};

TEST_F(FormTest, OkAndCancelByMouse) {
    // A button counts when press and release are both on it, even in different columns: OK from 73
    // to 79. Released one row down, or on the other button, it does nothing, and neither button is
    // pressed.
    const ButtonClickCase cases[] = {
        {"OK", 73, 20, 79, 20, true, FieldEnd::confirm},
        {"CANCEL", 79, 23, 72, 23, true, FieldEnd::cancel},
        {"OK released outside", 73, 20, 73, 21, false, FieldEnd::cancel},
        {"CANCEL released on OK", 73, 23, 73, 20, false, FieldEnd::cancel},
    };
    for (const auto& c : cases) {
        for (bool onButton : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (onButton ? " from a button" : " from a box"));
            headless::install();
            openBlankForm();
            if (onButton) press(key::shiftTab);  // CANCEL has the focus
            mouseAt(c.pressColumn, c.pressRow, 1);
            mouseAt(c.releaseColumn, c.releaseRow, 0);
            if (!c.closes) {
                action([onButton] {
                    // Nine columns take in the shadow in column 80, so the button has to be drawn
                    // as at rest again after the release elsewhere.
                    EXPECT_EQ(textAt(72, 20, 9), "   OK   ▄");
                    if (onButton)
                        EXPECT_EQ(textAt(72, 23, 9), "►CANCEL◄▄");
                    else
                        EXPECT_TRUE(cursorAt(7, 3));
                });
                // On a button Esc does nothing, so there Enter presses CANCEL; in a box it is Esc
                // that cancels.
                press(onButton ? key::enter : key::esc);  // CANCEL either way
                EXPECT_EQ(runFormItems(), FieldEnd::cancel);
            } else {
                EXPECT_EQ(runFormItems(), c.result);
            }
            expectScriptDone();
        }
    }
}

// ---- pasting ----

struct PasteCase {
    const char* what;
    const char* pasted;
    std::vector<std::pair<int, std::string>> fields;  // the others stay blank
};

// A paste is typed, never flushed: a pasted tab or line end moves to the next box (no
// Enter), and a box takes no more than it holds.
TEST_F(FormTest, APasteIsTypedAndItsTabsMoveToTheNextBox) {
    // The CR LF in the second case is one move: if it were two, Mario would land in the box after
    // firstName. In the fourth, four tabs reach the street number, which takes 1234 and drops the
    // 5; the next tab still moves on, so Roma goes into the post code.
    const PasteCase cases[] = {
        {"tab-separated",
         "ACME\tRossi\tMario",
         {{company, "ACME"}, {surname, "Rossi"}, {firstName, "Mario"}}},
        {"line ends move on as tabs",
         "ACME\nRossi\r\nMario\n",
         {{company, "ACME"}, {surname, "Rossi"}, {firstName, "Mario"}}},
        {"empty boxes passed", "\t\tVerdi", {{firstName, "Verdi"}}},
        {"a full box drops the rest",
         "\t\t\t\t12345\tRoma",
         {{streetNumber, "1234"}, {postCode, "Roma"}}},
        {"accented letters", "Società", {{company, "Società"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::install();
        openBlankForm();
        headless::paste(c.pasted);
        settle();  // F1 comes after the paste has been typed, not with it
        press(key::f1);
        EXPECT_EQ(runFormItems(), FieldEnd::confirm);
        expectScriptDone();
        // runFormItems() tells only how the form ended; the typed values are fetched afterwards
        // with readForm().
        AddressRecord got = blankRecord();
        readForm(got);
        AddressRecord want = blankRecord();
        for (const auto& [f, text] : c.fields) setField(want, f, cp437::fromUtf8(text));
        // All fields are compared, not just the listed ones, so text that went into a wrong box is
        // found as well.
        for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(fieldOf(got, f), fieldOf(want, f)) << f;
    }
}

// On OK a pasted line end presses nothing: it moves on to CANCEL as a tab does.
TEST_F(FormTest, APastedLineEndPressesNoButton) {
    openBlankForm();
    // kOkItem tabs go from the first box to OK. The x is no text there and is ignored, and the
    // line end moves to CANCEL without closing the form.
    headless::paste(std::string(kOkItem, '\t') + "x\n");  // OK, then CANCEL
    settle();
    action([] { EXPECT_EQ(textAt(72, 23, 9), "►CANCEL◄▄"); });
    // A typed Enter, unlike the pasted line end, does press the button, so the form ends with
    // confirm.
    keys({key::shiftTab, key::enter});  // typed: OK
    EXPECT_EQ(runFormItems(), FieldEnd::confirm);
    expectScriptDone();
}

}  // namespace
