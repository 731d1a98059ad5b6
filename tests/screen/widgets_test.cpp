// The widgets every screen shares: the whole-screen save, the pointer guard, the click
// edge, the push button and its ring, and the frames.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/buffer.h"
#include "platform/headless/headless.h"
#include "screen/button_ring.h"
#include "screen/click.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"
#include "screen/push_button.h"
#include "screen/screen_save.h"
#include "tests/screen/screen_fixture.h"

namespace {

using WidgetTest = PatternScreenTest;

// Everything a mode may change: cells, cursor place and shape, colours, the pointer.
void scribbleEverywhere() {
    setTextColor(2);
    setTextBackground(5);
    clearScreen();
    putStringAt(1, 1, "scritto", 15, 4);
    gotoXY(70, 20);
    setCursorShape(CursorShape::hidden);
    // Turning the pointer on as well makes the save responsible for hiding it again when it was
    // hidden before.
    mouseShow();
}

TEST_F(WidgetTest, ScreenSaveGivesEverythingBackAtScopeEnd) {
    for (bool pointer : {false, true}) {
        if (pointer) mouseShow();
        {
            // The inner block ends the save's life before the checks, since its destructor does
            // the restoring.
            ScreenSave save;
            ASSERT_TRUE(save);
            EXPECT_FALSE(mouseActive);  // the pointer is hidden while the mode draws
            scribbleEverywhere();
        }
        expectUntouched();
        EXPECT_EQ(mouseActive, pointer);
        // Leaves the pointer hidden, so that the next round starts from a known state.
        mouseHide();
    }
}

TEST_F(WidgetTest, ScreenSaveRestoresOnceWhenAskedEarly) {
    ScreenSave save;
    scribbleEverywhere();
    save.restore();
    expectUntouched();
    putStringAt(1, 1, "dopo", 15, 4);  // drawn after the restore: the scope end keeps it
    {
        // The inner save takes the screen with the new text on it and must give back that picture,
        // not the one the outer save took.
        ScreenSave inner;
        scribbleEverywhere();
    }
    EXPECT_EQ(headless::textAt(1, 1, 4), "dopo");
}

TEST_F(WidgetTest, RefusedScreenSaveSavesNothingAndKeepsThePointer) {
    mouseShow();
    // One refused buffer is enough to make the save test false; the pointer then stays shown, as
    // there is no restore to bring it back.
    refuseBuffers(1);
    {
        ScreenSave save;
        EXPECT_FALSE(save);
        EXPECT_TRUE(mouseActive);
        putStringAt(1, 1, "resta", 15, 4);
    }
    EXPECT_EQ(headless::textAt(1, 1, 5), "resta");  // nothing to restore over it
    EXPECT_TRUE(mouseActive);
}

TEST_F(WidgetTest, PointerGuardShowsOnlyWhatWasShown) {
    mouseShow();
    {
        // The outer guard hides a shown pointer and brings it back at its end. The inner one finds
        // it hidden already and so must leave it hidden.
        PointerHidden outer;
        EXPECT_FALSE(mouseActive);
        { PointerHidden inner; }
        EXPECT_FALSE(mouseActive);  // a nested drawing does not bring it back early
    }
    EXPECT_TRUE(mouseActive);
    mouseHide();
    { PointerHidden guard; }
    EXPECT_FALSE(mouseActive);
}

// Polls of a script of button states: which ones are clicks.
TEST_F(WidgetTest, ClickIsTheLeftButtonAloneAfterNoButton) {
    struct Case {
        const char* what;
        // Button masks in the order they are polled: 1 is the left button, 2 the right, 3 both. A
        // click needs a 1 directly after a 0, so in 2, 3, 1, 0 the lone left button at the third
        // poll does not count.
        std::vector<int> states;
        std::vector<bool> clicks;
    } cases[] = {
        {"held", {1, 1, 1, 0, 1}, {true, false, false, false, true}},
        {"right first", {2, 3, 1, 0}, {false, false, false, false}},
        {"both let go to left", {3, 1}, {false, false}},
        {"right alone", {2, 0, 1}, {false, false, true}},
    };
    for (const Case& c : cases) {
        mouseShow();
        for (int b : c.states) headless::mouseAt(10, 10, b);
        // A new detector for each case starts as if no button had been down, which is why a 1 at
        // the very first poll is a click.
        ClickDetector mouse;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            int column, row;
            EXPECT_EQ(mouse.poll(column, row), c.clicks[i]) << c.what << " poll " << i;
        }
        // Each poll takes one scripted state, so a detector that read the mouse twice or skipped a
        // read would fail here or in the loop.
        expectScriptDone();
    }
}

TEST_F(WidgetTest, RepeatingControlCountsAHeldButtonOncePerAsk) {
    mouseShow();
    for (int i = 0; i < 4; ++i) headless::mouseAt(73, 15, 1);
    ClickDetector mouse;
    int column, row;
    EXPECT_TRUE(mouse.poll(column, row));
    EXPECT_FALSE(mouse.wasHeld);
    // The request lasts for one poll: the second poll reports the held button, the third does not,
    // and the fourth does because repeat was set again. A caller that wants repetition must set it
    // before each poll.
    mouse.repeat = true;
    EXPECT_TRUE(mouse.poll(column, row));
    EXPECT_TRUE(mouse.wasHeld);
    EXPECT_FALSE(mouse.poll(column, row));  // not asked again
    mouse.repeat = true;
    EXPECT_TRUE(mouse.poll(column, row));
}

// The label is seven cells wide, so the face covers columns 10 to 16 on row 5. The shadow takes
// column 17 beside it and columns 11 to 17 on the row below.
constexpr PushButton kButton{
    " Prova ", 10, 5, PcColour::lightGrey, PcColour::red, PcColour::green, PcColour::black};

TEST_F(WidgetTest, ButtonLooksAndHotSpot) {
    // The pressed look moves the label one cell to the right and blanks the shadow. Drawing it
    // first makes the normal look prove that it overwrites every one of these cells.
    drawPushButtonPressed(kButton);
    EXPECT_EQ(headless::textAt(10, 5, 8), "  Prova ");
    EXPECT_EQ(headless::textAt(11, 6, 7), "       ");
    drawPushButton(kButton);
    EXPECT_EQ(headless::textAt(10, 5, 8), " Prova ▄");
    EXPECT_EQ(headless::textAt(11, 6, 7), "▀▀▀▀▀▀▀");
    // The high digit is the background and the low one the text colour: 0x47 is light grey on red,
    // and 0x20 is the black shadow on green.
    EXPECT_EQ(headless::attrAt(10, 5), 0x47);
    EXPECT_EQ(headless::attrAt(17, 5), 0x20);
    // The hot spot is the label alone: column 17 and row 6 belong to the shadow and do not count.
    struct Case {
        int column, row;
        bool on;
    } cases[] = {{10, 5, true}, {16, 5, true}, {9, 5, false}, {17, 5, false}, {12, 6, false}};
    for (const Case& c : cases)
        EXPECT_EQ(kButton.contains(c.column, c.row), c.on) << c.column << "," << c.row;
}

TEST_F(WidgetTest, FocusMarksOnTheFocusedButtonOnly) {
    const std::array<PushButton, 2> buttons = {
        kButton, PushButton{" Altro ", 30, 5, PcColour::black, PcColour::lightGrey, PcColour::red,
                            PcColour::black}};
    for (const PushButton& b : buttons) drawPushButton(b);
    // The marks replace the first and last cell of a label, so labels need a blank at each end.
    // Each call also puts the blanks back on the other buttons, and index -1 clears them all.
    drawFocusMarks(buttons, 1);
    EXPECT_EQ(headless::textAt(10, 5, 7), " Prova ");
    EXPECT_EQ(headless::textAt(30, 5, 7), "►Altro◄");
    EXPECT_EQ(headless::attrAt(30, 5), 0x70);
    drawFocusMarks(buttons, 0);
    EXPECT_EQ(headless::textAt(10, 5, 7), "►Prova◄");
    EXPECT_EQ(headless::attrAt(16, 5), 0x40);  // the mark's colour on the label's
    EXPECT_EQ(headless::textAt(30, 5, 7), " Altro ");
    drawFocusMarks(buttons, -1);
    EXPECT_EQ(headless::textAt(10, 5, 7), " Prova ");
}

TEST_F(WidgetTest, KeyboardPressHoldsThenShowsTheNormalLook) {
    mouseShow();
    playPress(kButton, 300);
    EXPECT_EQ(headless::backend().delayedMs, 300);
    EXPECT_EQ(headless::textAt(10, 5, 8), " Prova ▄");
    EXPECT_TRUE(mouseActive);
}

// A mouse press: what ends the wait, whether it counts, and the times it holds.
TEST_F(WidgetTest, TrackedPressCountsOnlyAReleaseOnTheButton) {
    struct Case {
        const char* what;
        int column, row, buttons;  // the last state before the release or the key
        bool keyEnds;
        bool clicked;
    } cases[] = {
        {"released on it", 12, 5, 0, false, true},
        {"released on its last cell", 16, 5, 0, false, true},
        {"released beside it", 17, 5, 0, false, false},
        {"released on the row below", 12, 6, 0, false, false},
        {"lost release, a key", 12, 5, 1, true, false},
    };
    for (const Case& c : cases) {
        // The backend adds up all delays, so the sum is cleared before each case.
        headless::backend().delayedMs = 0;
        mouseShow();
        headless::mouseAt(12, 5, 1);
        // The pointer moves to its last place with the button still down; a 0 in the table means
        // that the release comes as a separate state afterwards.
        headless::mouseAt(c.column, c.row, c.buttons == 0 ? 1 : c.buttons);
        if (c.keyEnds)
            headless::key('x');
        else
            headless::mouseAt(c.column, c.row, 0);
        int column, row, buttons;
        // Takes the first scripted state, because trackPress is called after its caller has
        // already seen the button go down. What is left in the script is what trackPress waits
        // through.
        mousePoll(column, row, buttons);  // the press the caller saw
        EXPECT_EQ(trackPress(kButton, 200, 100), c.clicked) << c.what;
        // Both holds, 200 and 100, are spent however the press ends, even when it does not count
        // as a click.
        EXPECT_EQ(headless::backend().delayedMs, 300) << c.what;
        EXPECT_EQ(headless::textAt(10, 5, 8), " Prova ▄") << c.what;
        EXPECT_TRUE(mouseActive) << c.what;
        if (c.keyEnds) {
            // The key ends the wait without being consumed. It is read here before the script is
            // checked, or the script would still hold it.
            EXPECT_EQ(readKey(), 'x') << "the key stays for the caller";
        }
        expectScriptDone();
    }
}

TEST_F(WidgetTest, TrackedPressShowsThePressedLookWhileHeld) {
    mouseShow();
    headless::mouseAt(12, 5, 1);
    std::string look;
    // The action sits between the press and the release, so it runs inside trackPress and captures
    // the screen while the button is down.
    headless::action([&] { look = headless::textAt(10, 5, 8); });
    headless::mouseAt(12, 5, 0);
    int column, row, buttons;
    mousePoll(column, row, buttons);
    EXPECT_TRUE(trackPress(kButton, 0));
    EXPECT_EQ(look, "  Prova ");
}

// Three buttons, the middle one taking the focus but no click.
constexpr std::array<RingButton, 3> kRingButtons = {{
    {kButton, 'a', 11},
    {PushButton{" Vuoto ", 20, 5, PcColour::lightGrey, PcColour::red, PcColour::green,
                PcColour::black},
     0, 21, false},
    {PushButton{" Altro ", 30, 5, PcColour::lightGrey, PcColour::red, PcColour::green,
                PcColour::black},
     'c', 33},
}};
// The times are 70 for a press by key, then 30 for holding a mouse press and 40 after its release.
constexpr ButtonRing kTestRing{kRingButtons, {70, 30, 40}};

TEST_F(WidgetTest, ButtonRingStepsFindsAndShowsTheFocus) {
    // Steps wrap at both ends, however long they are: 1 - 4 is -3, which comes to 0 among three
    // buttons, and 1 + 6 is 7, which comes to 1. A plain remainder would be negative for some
    // backward steps.
    struct Step {
        int focus, step, to;
    } steps[] = {{0, 1, 1}, {2, 1, 0}, {0, -1, 2}, {1, -4, 0}, {1, 6, 1}};
    for (const Step& s : steps)
        EXPECT_EQ(stepFocus(kTestRing, s.focus, s.step), s.to) << s.focus << " by " << s.step;
    // Column 22 lies on the middle button, which takes no click and so gives -1 like a miss.
    // Column 36 is the last cell of the third label, and 37 is its shadow.
    struct Hit {
        int column, row, button;
    } hits[] = {{10, 5, 0}, {16, 5, 0}, {22, 5, -1}, {36, 5, 2}, {37, 5, -1}, {12, 6, -1}};
    for (const Hit& h : hits)
        EXPECT_EQ(buttonAt(kTestRing, h.column, h.row), h.button) << h.column << "," << h.row;

    // The faces come first, since drawing a label would wipe the marks the ring puts on it.
    drawFaces(kTestRing);
    drawFocusRing(kTestRing, 2);
    EXPECT_EQ(headless::textAt(10, 5, 7) + headless::textAt(20, 5, 7) + headless::textAt(30, 5, 7),
              " Prova  Vuoto ►Altro◄");
    EXPECT_EQ(cursorColumn(), 33);
    EXPECT_EQ(cursorRow(), 5);
    drawFocusRing(kTestRing, 1);
    EXPECT_EQ(headless::textAt(10, 5, 7) + headless::textAt(20, 5, 7) + headless::textAt(30, 5, 7),
              " Prova ►Vuoto◄ Altro ");
    EXPECT_EQ(cursorColumn(), 21);
    // The cursor is moved away first to show that index -1 clears the marks but leaves the cursor
    // where another control put it.
    gotoXY(1, 1);
    drawFocusRing(kTestRing, -1);  // the focus elsewhere on the screen
    EXPECT_EQ(headless::textAt(10, 5, 7) + headless::textAt(20, 5, 7) + headless::textAt(30, 5, 7),
              " Prova  Vuoto  Altro ");
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(WidgetTest, ButtonRingPlaysPressesWithItsOwnTimes) {
    pressWithKey(kTestRing, 0);
    EXPECT_EQ(headless::backend().delayedMs, 70);
    // Clears the 70 of the key press, which would otherwise be added to the mouse times.
    headless::backend().delayedMs = 0;
    mouseShow();
    headless::mouseAt(36, 5, 1);
    headless::mouseAt(36, 5, 0);
    int column, row, buttons;
    mousePoll(column, row, buttons);
    EXPECT_TRUE(pressWithMouse(kTestRing, 2));
    EXPECT_EQ(headless::backend().delayedMs, 70);  // held 30, 40 after the release
    EXPECT_EQ(headless::textAt(30, 5, 8), " Altro ▄");
    expectScriptDone();
}

TEST_F(WidgetTest, FramesFromTheirGlyphs) {
    // The sizes are those of the inside: 3 by 2 gives a frame of 5 by 4 cells, and 2 by 1 gives 4
    // by 3.
    drawFrame(2, 2, 3, 2, kDoubleFrame, PcColour::magenta, PcColour::lightGrey);
    drawFrame(10, 2, 2, 1, kSingleFrame, PcColour::lightGrey, PcColour::black);
    EXPECT_EQ(headless::textAt(2, 2, 5), "╔═══╗");
    EXPECT_EQ(headless::textAt(2, 3, 5), "║   ║");
    EXPECT_EQ(headless::textAt(2, 4, 5), "║   ║");
    EXPECT_EQ(headless::textAt(2, 5, 5), "╚═══╝");
    EXPECT_EQ(headless::textAt(10, 2, 4), "┌──┐");
    EXPECT_EQ(headless::textAt(10, 3, 4), "│  │");
    EXPECT_EQ(headless::textAt(10, 4, 4), "└──┘");
    EXPECT_EQ(headless::attrAt(2, 2), 0x75);
    EXPECT_EQ(headless::attrAt(6, 5), 0x75);
    // The cells are indexed from zero, row first: these are column 1 and column 8 on row 2, and
    // column 2 on row 6, just left of, right of and below the first frame.
    EXPECT_TRUE(videoMemory().cells[1][0] == before.cells[1][0]);  // nothing outside
    EXPECT_TRUE(videoMemory().cells[1][7] == before.cells[1][7]);
    EXPECT_TRUE(videoMemory().cells[5][1] == before.cells[5][1]);
}

}  // namespace
