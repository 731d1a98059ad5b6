/*
 * Drives the keyboard and mouse calls through the scripted headless console: a test queues keys,
 * pasted text or mouse states, reads them back with readKey, flushKeys or mousePoll, and may then
 * check what is left in the script. Keys and mouse states share one queue, so the order in which a
 * test queues them decides what each reader can reach. Tests that need a pointer call mouseShow
 * first, because a poll gives zeros while mouseActive is false.
 */
#include "screen/input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_test.h"

namespace {

class InputTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mouseActive = false;
    }
};

// The scripted value goes into the queue and expected is the single code readKey gives back. Plain
// characters and bytes keep their value up to 255; the extended keys in the table start at 1015,
// so Byte255 checks the upper edge of the byte range.
struct KeyCase {
    const char* name;
    int scripted;
    KeyCode expected;
};

class ReadKeyCases : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ReadKeyCases, RawKeysBecomeOneKeyCode) {
    headless::key(GetParam().scripted);
    EXPECT_EQ(readKey(), GetParam().expected);
    expectScriptDone();
}

// The last argument turns the case name into the test name, so a name may hold only letters,
// digits and underscores and must not repeat.
INSTANTIATE_TEST_SUITE_P(Keys, ReadKeyCases,
                         ::testing::Values(KeyCase{"F2", 1060, 1060}, KeyCase{"a", 'a', 97},
                                           KeyCase{"AltM", 1050, 1050},
                                           KeyCase{"AGrave", 0x85, 133}, KeyCase{"Del", 1083, 1083},
                                           KeyCase{"Esc", 27, 27}, KeyCase{"ShiftTab", 1015, 1015},
                                           KeyCase{"Byte255", 255, 255},
                                           KeyCase{"Alt0", 1129, 1129}),
                         [](const auto& info) { return std::string(info.param.name); });

// The accented letter is two bytes in UTF-8 but one key here, 0x85, the same code as the AGrave
// case.
TEST_F(InputTest, TypedUtf8ArrivesAsCodePage437) {
    headless::text("à");
    EXPECT_EQ(readKey(), 133);
}

// Reading 'z' at the end shows that the next key starts on a whole code and not on the second half
// of F2 or the left arrow.
TEST_F(InputTest, FlushKeysDropsBothHalvesOfExtendedKeys) {
    headless::keys({key::f2, 'a', key::left});
    flushKeys();
    EXPECT_TRUE(headless::backend().script.empty());
    EXPECT_FALSE(keyPressed());  // no scan code left over
    headless::key('z');
    EXPECT_EQ(readKey(), 'z');
}

// Only 'a' is dropped. The mouse state and the 'b' behind it stay queued, which makes the two
// events counted below.
TEST_F(InputTest, FlushKeysStopsAtAMouseState) {
    headless::keys({'a'});
    headless::mouseAt(3, 3, 1);
    headless::key('b');
    flushKeys();
    EXPECT_EQ(headless::backend().script.size(), 2u);
}

// Both paste flags describe the key that readKey returned last, so they are checked after each
// read. The typed keys on either side show that the marks start and end with the paste.
TEST_F(InputTest, PastedTextArrivesAsKeysMarkedPasted) {
    headless::key('a');
    headless::paste("S\xC3\xAC\r\nb\tc");
    headless::key(key::f2);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_FALSE(lastKeyPasted());
    struct Pasted {
        KeyCode key;
        bool begins;
    };
    // Eight pasted bytes become six keys: C3 AC is one letter (141), CR LF is a single 13, and the
    // tab is 9. Only the first key reports that it begins the paste.
    for (Pasted p :
         {Pasted{'S', true}, {141, false}, {13, false}, {'b', false}, {9, false}, {'c', false}}) {
        EXPECT_EQ(readKey(), p.key);
        EXPECT_TRUE(lastKeyPasted()) << p.key;
        EXPECT_EQ(lastKeyBeginsPaste(), p.begins) << p.key;
    }
    EXPECT_EQ(readKey(), key::f2);
    EXPECT_FALSE(lastKeyPasted());
    EXPECT_FALSE(lastKeyBeginsPaste());
}

// The first flush takes the typed 'a' and F2 and stops at the paste. The second comes halfway
// through the paste and must still leave 'y' alone.
TEST_F(InputTest, FlushKeysNeverDropsPastedKeys) {
    headless::keys({'a', key::f2});
    headless::paste("xy");
    headless::key('b');
    flushKeys();
    EXPECT_EQ(readKey(), 'x');
    EXPECT_TRUE(lastKeyBeginsPaste());
    flushKeys();
    EXPECT_EQ(readKey(), 'y');
    EXPECT_TRUE(lastKeyPasted());
    flushKeys();  // the typed key after the paste goes
    EXPECT_FALSE(keyPressed());
}

class CountingBackend : public headless::HeadlessBackend {
  public:
    void mouseHide() override { ++hides; }
    int hides = 0;
};

TEST_F(InputTest, MouseFlagFollowsShowAndHide) {
    CountingBackend counting;
    setConsoleBackend(&counting);
    mouseShow();
    EXPECT_TRUE(mouseActive);
    mouseHide();
    mouseHide();
    EXPECT_FALSE(mouseActive);
    EXPECT_EQ(counting.hides, 1);  // the second hide never reaches the driver
    // The backend is set through a pointer to a local object, so the shared one has to be back in
    // place before counting goes out of scope.
    setConsoleBackend(&headless::backend());
}

TEST_F(InputTest, WithoutADriverTheMouseGivesZeros) {
    headless::backend().mousePresent = false;
    headless::mouseAt(10, 5, 1);
    mouseShow();
    EXPECT_FALSE(mouseActive);
    // The -1 values prove that the poll writes zeros itself and does not just leave its arguments
    // as they were.
    int c = -1, r = -1, b = -1;
    mousePoll(c, r, b);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    mouseMoveTo(40, 12);
    EXPECT_EQ(headless::backend().mouse.column, 0);    // nothing placed
    EXPECT_EQ(headless::backend().script.size(), 1u);  // the driver was never read
}

TEST_F(InputTest, HiddenPointerGivesZerosAndDoesNotMove) {
    headless::mouseAt(10, 5, 1);
    int c, r, b;
    mousePoll(c, r, b);
    EXPECT_EQ(c + r + b, 0);
    mouseMoveTo(40, 12);
    EXPECT_EQ(headless::backend().mouse.column, 0);
}

struct CellCase {
    int column, row, buttons;
};

TEST_F(InputTest, PollGivesTheCellAndButtons) {
    mouseShow();
    for (CellCase m : {CellCase{1, 1, 0}, {80, 25, 1}, {40, 13, 2}, {7, 3, 3}}) {
        headless::mouseAt(m.column, m.row, m.buttons);
        int c, r, b;
        mousePoll(c, r, b);
        EXPECT_EQ(c, m.column);
        EXPECT_EQ(r, m.row);
        EXPECT_EQ(b, m.buttons);
    }
}

TEST_F(InputTest, PixelsMapToCells) {
    // The driver's pixel grid: 8 pixels a cell in both directions.
    struct Pixel {
        int x, y, column, row;
    };
    mouseShow();
    // A cell is the pixel divided by 8, rounded down, plus 1: 639 / 8 is 79, so column 80, and 199
    // / 8 is 24, so row 25.
    for (Pixel p : {Pixel{0, 0, 1, 1}, {639, 199, 80, 25}, {8, 7, 2, 1}, {272, 104, 35, 14}}) {
        mouseDriverMove(p.x, p.y);
        int c, r, b;
        mousePoll(c, r, b);
        EXPECT_EQ(c, p.column) << p.x;
        EXPECT_EQ(r, p.row) << p.y;
    }
}

TEST_F(InputTest, MoveToPlacesThePointerOnTheCell) {
    mouseShow();
    mouseMoveTo(34, 14);
    int c, r, b;
    mousePoll(c, r, b);
    EXPECT_EQ(c, 34);
    EXPECT_EQ(r, 14);
}

// The six states are 1, 1, 1, 0, 3, 1. The first counts because previous starts at 0; the last
// does not, because it follows 3.
TEST_F(InputTest, HeldButtonIsOneClick) {
    // The click rule: left alone after a poll with no button, the previous state kept
    // by the loop.
    mouseShow();
    headless::mouseAt(5, 5, 1);
    headless::mouseAt(5, 5, 1);
    headless::mouseAt(5, 5, 1);
    headless::mouseAt(5, 5, 0);
    headless::mouseAt(5, 5, 3);
    headless::mouseAt(5, 5, 1);
    int clicks = 0, previous = 0;
    for (int i = 0; i < 6; ++i) {
        int c, r, b;
        mousePoll(c, r, b);
        if (b == 1 && previous == 0) ++clicks;
        previous = b;
    }
    EXPECT_EQ(clicks, 1);
}

// With a key at the head of the script the second poll cannot reach another mouse state, so it
// reports no button at the last known cell.
TEST_F(InputTest, LostReleaseReadsAsUpOnceAKeyIsNext) {
    mouseShow();
    headless::mouseAt(5, 6, 1);
    headless::key('q');
    int c, r, b;
    mousePoll(c, r, b);
    EXPECT_EQ(b, 1);
    mousePoll(c, r, b);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(readKey(), 'q');  // the key is still there, and the mouse never was one
}

}  // namespace
