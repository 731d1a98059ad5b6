/*
 * Drives the scripted backend that stands in for keyboard, mouse and screen, and checks the rules
 * tests written on it depend on. Keys, text, mouse states, actions and breaks go into one shared
 * script, and the console's polls take them from its front in order. An entry that the current
 * poll cannot take holds back the ones behind it, so the kind of poll matters as much as the order
 * of the script. Polling on with nothing left to deliver ends in ScriptExhausted, so a wrong
 * script fails a test instead of hanging it.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "tests/support/screen_test.h"

namespace {

using HeadlessTest = ScreenTest;

TEST_F(HeadlessTest, InstallGivesAFreshWorld) {
    headless::key('a');
    videoMemory().cells[0][0].ch = 'Z';
    setTextColor(4);
    gotoXY(9, 9);
    headless::install();
    EXPECT_TRUE(headless::backend().script.empty());
    EXPECT_EQ(headless::rowText(1), std::string(80, ' '));
    EXPECT_EQ(textAttribute(), 7);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_TRUE(videoMemory().takenOver);
}

TEST_F(HeadlessTest, KeysComeInOrderWithExtendedKeysInTwoHalves) {
    // Codes from 1000 up stand for extended keys: 1060 is read as 0 and then 60, while 133 is a
    // single byte.
    headless::keys({'a', 1060, 133});
    EXPECT_TRUE(keyPressed());
    EXPECT_EQ(getRawKey(), 'a');
    EXPECT_EQ(getRawKey(), 0);
    EXPECT_TRUE(keyPressed());  // the scan code waits
    EXPECT_EQ(getRawKey(), 60);
    EXPECT_EQ(getRawKey(), 133);
    EXPECT_TRUE(headless::backend().script.empty());
}

TEST_F(HeadlessTest, TextIsTypedAsCodePage437) {
    headless::text("sì è");
    std::string got;
    while (!headless::backend().script.empty()) got += static_cast<char>(getRawKey());
    // Each accented letter is two bytes in the UTF-8 source but one key here: 0x8D for ì and 0x8A
    // for è.
    EXPECT_EQ(got, "s\x8D \x8A");
}

TEST_F(HeadlessTest, ActionsRunWhenTheScriptReachesThem) {
    std::string log;
    headless::key('a');
    headless::action([&] { log += "1"; });
    headless::action([&] { log += "2"; });
    headless::key('b');
    EXPECT_EQ(getRawKey(), 'a');
    EXPECT_EQ(log, "");
    // Looking for the next key is what runs the actions: both run inside this one poll, before 'b'
    // is reported. Reading 'a' did not touch them.
    EXPECT_TRUE(keyPressed());
    EXPECT_EQ(log, "12");
    EXPECT_EQ(getRawKey(), 'b');
}

TEST_F(HeadlessTest, MouseStatesWaitForAMousePoll) {
    headless::mouseAt(10, 5, 1);
    headless::key('k');
    EXPECT_FALSE(keyPressed());  // the mouse state comes first
    MouseReport m = headless::backend().mouseRead();
    EXPECT_EQ(m.column, 10);
    EXPECT_EQ(m.row, 5);
    EXPECT_EQ(m.buttons, 1);
    EXPECT_TRUE(keyPressed());
    EXPECT_EQ(getRawKey(), 'k');
}

TEST_F(HeadlessTest, WaitingForAKeyPassesMouseStates) {
    headless::mouseAt(10, 5, 1);
    headless::mouseAt(11, 6, 0);
    headless::key('k');
    EXPECT_EQ(getRawKey(), 'k');
    // The states passed on the way are still applied in order, so the last one, 11,6 with no
    // button, is what remains.
    EXPECT_EQ(headless::backend().mouse.column, 11);
    EXPECT_EQ(headless::backend().mouse.buttons, 0);
}

TEST_F(HeadlessTest, HeldButtonReadsUpOnceAKeyIsNext) {
    headless::mouseAt(10, 5, 1);
    headless::key('k');
    EXPECT_EQ(headless::backend().mouseRead().buttons, 1);
    // The press was read once and a key is next, so the button now reads as up at the same place.
    // A loop that waits for the release can therefore end without a release in the script.
    MouseReport m = headless::backend().mouseRead();
    EXPECT_EQ(m.buttons, 0);
    EXPECT_EQ(m.column, 10);
    EXPECT_EQ(getRawKey(), 'k');  // the key is not lost
}

TEST_F(HeadlessTest, ExhaustedScriptFailsInsteadOfHanging) {
    EXPECT_THROW(getRawKey(), headless::ScriptExhausted);
    // These loops have no exit of their own: a limited number of idle polls is allowed, then the
    // exception ends them.
    EXPECT_THROW(
        {
            for (;;) keyPressed();
        },
        headless::ScriptExhausted);
    EXPECT_THROW(
        {
            for (;;) headless::backend().mouseRead();
        },
        headless::ScriptExhausted);
}

TEST_F(HeadlessTest, KeyboardOnlyLoopStuckBehindAMouseStateFails) {
    headless::mouseAt(3, 3, 1);
    headless::key(27);
    // keyPressed does not take the mouse state, so the Esc behind it is never reached.
    EXPECT_THROW(
        {
            while (!keyPressed()) {
            }
        },
        headless::ScriptExhausted);
}

TEST_F(HeadlessTest, BreakKeyRunsTheHandlerAtTheNextPoll) {
    headless::key('a');
    headless::breakKey();
    headless::key('b');
    EXPECT_EQ(getRawKey(), 'a');
    EXPECT_FALSE(keyPressed());  // the break is noticed here
    EXPECT_THROW(keyPressed(), BreakTaken);
    EXPECT_EQ(getRawKey(), 'b');
}

TEST_F(HeadlessTest, BreakWhileWaitingForAKey) {
    headless::breakKey();
    EXPECT_THROW(getRawKey(), BreakTaken);
}

TEST_F(HeadlessTest, PointerCanBeAbsentAndCanBeMoved) {
    EXPECT_EQ(mouseDriverShow(), 0);
    mouseDriverMove(8 * 33, 8 * 13);
    int x, y, b;
    mouseDriverRead(x, y, b);
    EXPECT_EQ(x, 8 * 33);
    EXPECT_EQ(y, 8 * 13);
    headless::backend().mousePresent = false;
    EXPECT_EQ(mouseDriverShow(), -1);
}

TEST_F(HeadlessTest, ScreenDumpShowsGlyphsAndAttributes) {
    videoMemory().cells[0][0] = Cell{0xC9, 0x4F};
    videoMemory().cells[0][1] = Cell{0x85, 0x1E};
    std::string dump = headless::screenDump();
    // The 9 are bytes, not columns: four for the row label, three for the frame corner and two for
    // the accented letter.
    EXPECT_EQ(dump.substr(0, 9), "01 |╔à");
    // Under the glyphs each cell has its attribute as two hex digits: 4f, 1e, then 07 for each
    // blank.
    EXPECT_NE(dump.find("\n   4f1e0707"), std::string::npos);
    EXPECT_NE(dump.find("25 |"), std::string::npos);
    EXPECT_EQ(headless::textAt(1, 1, 2), "╔à");
    EXPECT_EQ(headless::textAt(80, 1, 5), " ");  // cut at the edge
}

TEST_F(HeadlessTest, PresentsHappenOnlyWhenThePollsCome) {
    // Compared as a difference, so presents made before the test body do not count.
    long before = headless::backend().presents;
    consolePrint("abc");
    gotoXY(3, 3);
    EXPECT_EQ(headless::backend().presents, before);
    headless::key('x');
    keyPressed();
    EXPECT_EQ(headless::backend().presents, before + 1);
}

}  // namespace
