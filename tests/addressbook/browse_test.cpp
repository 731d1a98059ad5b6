/*
 * Tests the address book's browse screen by running its real input loop against a headless screen
 * and a book file on disk. A test writes the book, queues keys, mouse states and checks as a
 * script, then runs a visit that plays the script. The checks inside an action therefore run
 * during the visit, at their place among the keys, not where they are written. A script has to end
 * with a step that leaves the screen. Checks placed after the visit look at what outlives it: the
 * file, the caller's screen and the remembered focus.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "addressbook/address_book.h"
#include "addressbook/browse_screen.h"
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

class BrowseTest : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        // The focus outlives a visit, so without this reset a test would start on the button where
        // the previous one stopped.
        addressBookState.focus = 0;
    }
    // One visit driven by the script built so far, which must end by leaving.
    void visit() {
        // 0 is the result of a visit that could open; when memory runs out the result is -1, so
        // the test for that case calls runBrowseScreen() itself.
        EXPECT_EQ(runBrowseScreen(), 0);
        expectScriptDone();
    }
    // Stored out of order on purpose. The screen shows them sorted, as Amati 1/3, Bruni 2/3 and
    // Cesari 3/3, and a visit starts on Amati.
    void threeEntries() { writeBookFile({named("Cesari"), named("Amati"), named("Bruni")}); }
};

// Has text for each of the 13 values on the screen, so the golden picture leaves no field blank.
AddressRecord fullEntry() {
    return entry({{company, "Acme S.p.A."},
                  {surname, "Rossi"},
                  {firstName, "Mario"},
                  {street, "Via Roma"},
                  {streetNumber, "12"},
                  {postCode, "00100"},
                  {town, "Roma"},
                  {province, "RM"},
                  {phoneHome, "06 1234"},
                  {phoneOffice, "06 5678"},
                  {mobile, "333 1"},
                  {fax, "06 9"},
                  {website, "www.acme.it"}});
}

// The screen with the full entry as second of two and the focus on Succes. Screen rows count from
// 1, so row r is element r - 1. Button faces are 10 cells wide and start at columns 7, 21, 35, 49
// and 63 of rows 21 and 23, with the shadow one cell to the right and below; the mouse tests rely
// on these places.
const std::array<const char*, 25> kGoldenBrowse = {
    " ╔════════════════════════════════════════════════════════════════════════════╗ ",
    " ║                     R U B R I C A   T E L E F O N I C A                    ║ ",
    " ╠════════════════════════════════════════════════════════════════════════════╣ ",
    " ║                                                                   2/2      ║ ",
    " ║società Acme S.p.A.                                                         ║ ",
    " ║                                                                            ║ ",
    " ║cognome Rossi                         nome Mario                            ║ ",
    " ║                                                                            ║ ",
    " ║via Via Roma                          n. 12    c.a.p. 00100                 ║ ",
    " ║comune di residenza Roma                                               RM   ║ ",
    " ║                                                                            ║ ",
    " ║telefono casa 06 1234                 telefono ufficio 06 5678              ║ ",
    " ║cellulare 333 1                       fax 06 9                              ║ ",
    " ║                                                                            ║ ",
    " ║sito internet www.acme.it                                                   ║ ",
    " ║                                                                            ║ ",
    " ╚════════════════════════════════════════════════════════════════════════════╝ ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "      ► Succes ◄▄     Preced  ▄    Aggiungi ▄    Cancella ▄    Modifica ▄       ",
    "       ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀       ",
    "        Primo   ▄     Ultimo  ▄     Cerca   ▄             ▄      Esci   ▄       ",
    "       ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀       ",
    "F1= Help                                                                        ",
};

TEST_F(BrowseTest, GoldenScreenCellForCell) {
    writeBookFile({fullEntry(), named("Bianchi")});
    settle();
    // Bianchi sorts before Rossi, so the full entry is one step to the right, which gives the
    // counter 2/2.
    press(key::right);
    action([] {
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(headless::rowText(r), kGoldenBrowse[r - 1]) << r;
        // Attributes hold the background in the high four bits and the foreground in the low four:
        // 0x17 is light grey on blue, 0x1F white on blue, 0x47 light grey on red and 0x10 black on
        // blue.
        EXPECT_EQ(headless::attrAt(1, 1), 0x17);
        EXPECT_EQ(headless::attrAt(3, 5), 0x17);   // label
        EXPECT_EQ(headless::attrAt(11, 5), 0x1F);  // value
        // The value's colour covers its whole field, columns 11 to 72, which is 62 cells, although
        // "Acme S.p.A." fills only 11 of them.
        EXPECT_EQ(headless::attrAt(72, 5), 0x1F);  // the value's last cell
        EXPECT_EQ(headless::attrAt(73, 5), 0x17);
        EXPECT_EQ(headless::attrAt(70, 4), 0x1F);   // counter
        EXPECT_EQ(headless::attrAt(1, 25), 0x17);   // F1= Help
        EXPECT_EQ(headless::attrAt(8, 21), 0x47);   // button face
        EXPECT_EQ(headless::attrAt(7, 21), 0x47);   // focus mark
        EXPECT_EQ(headless::attrAt(17, 21), 0x10);  // shadow
        EXPECT_EQ(headless::attrAt(8, 22), 0x10);
        EXPECT_TRUE(cursorAt(9, 21));
    });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, EmptyBookShowsQuestionMarksAndNoCounter) {
    settle();
    action([] {
        // Column and row where each of the 13 value fields starts, in screen coordinates from 1.
        const int cells[13][2] = {{11, 5},  {11, 7},  {46, 7},  {7, 9},   {44, 9},
                                  {57, 9},  {23, 10}, {74, 10}, {17, 12}, {58, 12},
                                  {13, 13}, {45, 13}, {17, 15}};
        for (const auto& c : cells) {
            EXPECT_EQ(textAt(c[0], c[1], 4), " ???") << c[0] << "," << c[1];
            // The field's first cell is a space, so the colour is checked one cell further, on the
            // first question mark.
            EXPECT_EQ(headless::attrAt(c[0] + 1, c[1]), 0x1F);
        }
        EXPECT_EQ(shownCounter(), "");
    });
    keys({key::f4, key::del, key::f3});  // nothing to modify, delete or search
    // Checked before Esc, because an open box would take that Esc for itself and the visit would
    // not end.
    action([] { EXPECT_FALSE(boxOpen()); });
    press(key::esc);
    visit();
    // No book was written before the visit, and a visit without changes must not create one.
    EXPECT_FALSE(std::filesystem::exists(bookPath()));
}

TEST_F(BrowseTest, ShorterValuesLeaveNothingOfTheEntryBefore) {
    // A file from another program: fields end early with zero bytes and no padding.
    std::string raw(kRecordSize, '\0');
    // Offset 63 is where the surname starts in a record. Every other byte stays zero, so the town
    // is empty too.
    raw.replace(63, 2, "Zo");
    writeRaw(bytesOf(entry({{surname, "Abbracciavento"}, {town, "Roccacannuccia"}})) + raw);
    settle();
    press(key::right);
    action([] {
        // Zero bytes have to come out as spaces up to the field's full width. If only the two
        // letters were drawn, "Abbracciavento" would leave "Zobracciavento" on the screen.
        EXPECT_EQ(textAt(11, 7, 29), "Zo" + std::string(27, ' '));
        EXPECT_EQ(textAt(23, 10, 50), std::string(50, ' '));
    });
    press(key::esc);
    visit();
}

// One row of the table for moving: the keys to press and what must be on the screen after the last
// of them. Keys before the last only bring the screen to its starting position and must raise no
// message, since the box would take the next key.
struct MoveCase {
    const char* what;
    std::vector<int> moves;  // the last one is the command under test
    const char* message;     // "" when none
    const char* surname;
    const char* counter;
};

TEST_F(BrowseTest, MovingThroughTheBook) {
    // The counters follow the sorted order. In "previous", Down goes from 1/3 to 3/3 and Left then
    // back to 2/3, Bruni. A move that cannot be made leaves the entry and counter as they were.
    // Left and Up on the first entry have different messages, as do Right and Down on the last.
    const MoveCase cases[] = {
        {"next", {key::right}, "", "Bruni", "2/3"},
        {"previous at the first", {key::left}, "questo è il primo record...", "Amati", "1/3"},
        {"first when there", {key::up}, "questo è già il primo record...", "Amati", "1/3"},
        {"last", {key::down}, "", "Cesari", "3/3"},
        {"last when there",
         {key::down, key::down},
         "questo è già l'ultimo record...",
         "Cesari",
         "3/3"},
        {"next at the last",
         {key::down, key::right},
         "questo è l'ultimo record...",
         "Cesari",
         "3/3"},
        {"first", {key::down, key::up}, "", "Amati", "1/3"},
        {"previous", {key::down, key::left}, "", "Bruni", "2/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        threeEntries();
        settle();
        for (int k : c.moves) press(k);
        // Takes the expected text through code page 437 and back, so that accented letters are
        // compared in the form in which the screen can hold them.
        std::string message = cp437::toUtf8(cp437::fromUtf8(c.message));
        bool expectMessage = !message.empty();
        action([expectMessage, message] {
            EXPECT_EQ(boxOpen(), expectMessage);
            if (expectMessage) {
                EXPECT_EQ(messageTitle(), "Attenzione!");
                EXPECT_EQ(boxLine2(), message);
            }
        });
        // Closes the message box. Without a box this Esc would leave the screen before the entry
        // has been checked.
        if (expectMessage) press(key::esc);
        std::string surnameText = c.surname, counter = c.counter;
        action([surnameText, counter] {
            EXPECT_EQ(shownSurname(), surnameText);
            EXPECT_EQ(shownCounter(), counter);
        });
        press(key::esc);
        visit();
    }
}

// The wheel goes through the entries a step at a time, silent at both ends.
TEST_F(BrowseTest, TheWheelGoesThroughTheEntries) {
    // Steps are counted from the entry the previous step reached, not from the first one. From
    // 1/3, 1 gives 2/3, 5 stops at 3/3, -1 gives 2/3 and -9 stops at 1/3.
    struct Step {
        int steps;
        const char* surname;
        const char* counter;
    };
    threeEntries();
    settle();
    for (Step s : {Step{1, "Bruni", "2/3"},
                   {5, "Cesari", "3/3"},
                   {-1, "Bruni", "2/3"},
                   {-9, "Amati", "1/3"}}) {
        headless::wheel(40, 10, s.steps);
        // The step is captured by value because the action runs in visit(), after this loop has
        // ended.
        action([s] {
            EXPECT_FALSE(boxOpen()) << s.steps;
            EXPECT_EQ(shownSurname(), s.surname) << s.steps;
            EXPECT_EQ(shownCounter(), s.counter) << s.steps;
        });
    }
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, MovingInAnEmptyBook) {
    settle();
    press(key::right);
    action([] { EXPECT_EQ(boxLine2(), cp437::toUtf8("questo è l'ultimo record..."_cp)); });
    press(key::esc);
    press(key::left);  // from position 0
    action([] { EXPECT_EQ(boxLine2(), cp437::toUtf8("questo è il primo record..."_cp)); });
    press(key::esc);
    press(key::down);  // from position 1 to 0, quietly
    action([] { EXPECT_FALSE(boxOpen()); });
    // Down opened no box, so this Esc already leaves the screen, whereas the two before it each
    // closed a message.
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, OneEntry) {
    writeBookFile({named("Solo")});
    settle();
    keys({key::right});
    action([] { EXPECT_TRUE(boxOpen()); });
    // Esc closes the box from Right first; only then does Left reach the screen and open its own.
    // The single entry is both first and last, so both keys meet an end.
    keys({key::esc, key::left});
    action([] { EXPECT_TRUE(boxOpen()); });
    press(key::esc);
    action([] {
        EXPECT_EQ(shownSurname(), "Solo");
        EXPECT_EQ(shownCounter(), "1/1");
    });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, CounterLeavesNoDigitsBehind) {
    std::vector<AddressRecord> many;
    // Surnames "A" to "L", already in sorted order.
    for (int i = 0; i < 12; ++i) many.push_back(named(std::string(1, static_cast<char>('A' + i))));
    writeBookFile(many);
    settle();
    // Down shows 12/12, then three steps back pass 11/12 and 10/12 to 9/12. The text shrinks from
    // five characters to four, so a digit not cleared would show up.
    keys({key::down, key::left, key::left, key::left});
    action([] { EXPECT_EQ(shownCounter(), "9/12"); });
    press(key::esc);
    visit();
}

// A press and a release at separate places, and the surname expected after them. Amati, the entry
// the visit starts on, means that the click did nothing.
struct ClickCase {
    const char* what;
    int pressColumn, pressRow, releaseColumn, releaseRow;
    const char* surname;  // what is shown afterwards
};

// The Succes face covers columns 7 to 16 of row 21. A release at column 16 therefore still counts,
// while column 17 is shadow and cancels the click. Releasing on another button runs neither of the
// two commands.
TEST_F(BrowseTest, ButtonsCountOnlyWhenReleasedOnTheirFace) {
    const ClickCase cases[] = {
        {"Succes", 8, 21, 16, 21, "Bruni"},
        {"Ultimo", 21, 23, 30, 23, "Cesari"},
        {"Succes released outside", 8, 21, 17, 21, "Amati"},
        {"Succes released on Preced", 8, 21, 22, 21, "Amati"},
        {"the blank button", 50, 23, 50, 23, "Amati"},
        {"the frame", 2, 10, 2, 10, "Amati"},
        {"a shadow", 17, 21, 17, 21, "Amati"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        threeEntries();
        settle();
        // The last argument is the state of the buttons: 1 for the left one held, 0 for none, 3
        // for both.
        mouseAt(c.pressColumn, c.pressRow, 1);
        mouseAt(c.releaseColumn, c.releaseRow, 0);
        std::string surnameText = c.surname;
        action([surnameText] {
            EXPECT_EQ(shownSurname(), surnameText);
            EXPECT_FALSE(boxOpen());
            // the ring is whole again, the faces in their normal look
            EXPECT_EQ(textAt(7, 21, 11), "► Succes ◄▄");
            // This holds in the Ultimo case as well: a click runs the button's command but leaves
            // the focus on Succes.
            EXPECT_TRUE(cursorAt(9, 21));
        });
        press(key::esc);
        visit();
    }
}

TEST_F(BrowseTest, PressedLookWhileTheButtonIsHeld) {
    threeEntries();
    settle();
    mouseAt(22, 21, 1);
    action([] {
        // A held button is drawn one column further right, over its own shadow, and the shadow row
        // below it goes blank. The label starts at column 24 instead of 23.
        EXPECT_EQ(textAt(21, 21, 11), "   Preced  ");
        EXPECT_EQ(textAt(22, 22, 10), std::string(10, ' '));
    });
    mouseAt(22, 21, 0);
    action([] { EXPECT_EQ(textAt(21, 21, 11), "  Preced  ▄"); });
    action([] { EXPECT_TRUE(boxOpen()); });  // Preced on the first entry
    // The first Esc closes the message, the second leaves the screen.
    press(key::esc);
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, LeftButtonIsAClickOnlyAfterAPollWithNoButton) {
    threeEntries();
    settle();
    mouseAt(8, 21, 3);  // both buttons on Succes, then the right one let go
    // The left button was already down in the poll before, so going from 3 to 1 is no new press,
    // and the release that follows on the face runs nothing.
    mouseAt(8, 21, 1);
    mouseAt(8, 21, 0);
    action([] {
        EXPECT_EQ(shownSurname(), "Amati");
        EXPECT_EQ(textAt(7, 21, 11), "► Succes ◄▄");
    });
    mouseAt(8, 21, 1);  // a press from no button counts
    mouseAt(8, 21, 0);
    action([] { EXPECT_EQ(shownSurname(), "Bruni"); });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, ClickOnEsciLeaves) {
    settle();
    // Esci covers columns 63 to 72 of row 23. The click itself ends the visit, so no Esc is
    // queued.
    click(64, 23);
    visit();
}

// The ring has ten places numbered from 0, the upper row first and then the lower one. Shift+Tab
// on Succes, place 0, goes round to Esci, place 9. The cursor sits on the first letter of the
// focused label, so its distance from the face's edge changes with the label's length.
TEST_F(BrowseTest, FocusRingMovesWithTabAndEnterPressesTheFocusedButton) {
    threeEntries();
    settle();
    press(key::tab);
    action([] {
        EXPECT_EQ(textAt(21, 21, 10), "► Preced ◄");
        EXPECT_EQ(textAt(7, 21, 10), "  Succes  ");
        EXPECT_TRUE(cursorAt(23, 21));
    });
    keys({key::shiftTab, key::enter});  // Succes
    action([] { EXPECT_EQ(shownSurname(), "Bruni"); });
    // Enter has run Succes without moving the focus, so one step back from place 0 is enough to
    // reach Esci.
    press(key::shiftTab);  // round to Esci
    action([] {
        EXPECT_EQ(textAt(63, 23, 10), "►  Esci  ◄");
        EXPECT_TRUE(cursorAt(66, 23));
    });
    press(key::enter);
    visit();
    EXPECT_EQ(addressBookState.focus, 9);
}

TEST_F(BrowseTest, EnterOnTheBlankButtonDoesNothing) {
    threeEntries();
    settle();
    // Eight steps from place 0 reach place 8, the fourth button of the lower row, which has no
    // label but still takes the focus.
    for (int i = 0; i < 8; ++i) press(key::tab);
    action([] { EXPECT_TRUE(cursorAt(51, 23)); });
    press(key::enter);
    action([] {
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(shownSurname(), "Amati");
        EXPECT_EQ(textAt(49, 23, 10), "►        ◄");
    });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, FocusIsKeptFromOneVisitToTheNext) {
    settle();
    keys({key::tab, key::tab, key::esc});
    visit();
    // A second script for a second visit within one test. SetUp() does not run in between, so the
    // focus starts at place 2, Aggiungi, where two Tabs left it.
    settle();
    action([] {
        EXPECT_EQ(textAt(35, 21, 10), "►Aggiungi◄");
        EXPECT_TRUE(cursorAt(36, 21));
    });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, LeavingGivesTheCallersScreenBackExactly) {
    VideoMemory& vm = videoMemory();
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c)
            vm.cells[r][c] = {static_cast<uint8_t>('!' + (r * 7 + c) % 90),
                              static_cast<uint8_t>((r + c) % 128)};
    gotoXY(33, 12);
    setTextColor(14);
    setTextBackground(2);
    const std::string before = headless::screenDump();
    threeEntries();
    settle();
    // Opening the search form on top makes the test cover nested screens: the form has to restore
    // the browse screen, and that one the caller's.
    keys({key::right, key::f3});
    settle();
    press(key::esc);  // the search form, cancelled
    settle();
    press(key::esc);
    visit();
    EXPECT_EQ(headless::screenDump(), before);
    EXPECT_TRUE(cursorAt(33, 12));
    EXPECT_EQ(currentTextColor(), 14);
    EXPECT_EQ(currentBackColor(), 2);
}

TEST_F(BrowseTest, NoMemoryForTheScreenOrTheBookKeepsTheCallersScreen) {
    for (int skip : {0, 1, 2}) {  // a sentinel, the other one, the screen-save area
        SCOPED_TRACE(skip);
        // Each pass starts on a newly installed screen, and its text is drawn before the dump is
        // taken.
        headless::install();
        putStringAt(5, 5, "calendario", 14, 2);
        const std::string before = headless::screenDump();
        threeEntries();
        // Refuses one buffer after letting "skip" of them through, so the three passes fail at the
        // first, second and third.
        refuseBuffers(1, skip);
        action([] {
            EXPECT_EQ(messageTitle(), "Errore");
            EXPECT_EQ(boxLine2(), "memoria insufficiente...");
        });
        // This closes the error message. No further Esc is queued because the browse screen never
        // opens.
        press(key::esc);
        EXPECT_EQ(runBrowseScreen(), -1);
        expectScriptDone();
        EXPECT_EQ(headless::screenDump(), before);
    }
}

TEST_F(BrowseTest, AVisitWithoutChangesWritesNothing) {
    threeEntries();  // stored out of order: a rewrite would sort it
    const std::string before = fileBytes();
    settle();
    // F4 opens the entry form on Bruni; cancelling it must not mark the book as changed.
    keys({key::right, key::f4});
    settle();
    press(key::esc);  // the entry form, cancelled
    settle();
    press(key::esc);
    visit();
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(BrowseTest, AVisitWithAChangeSavesTheBook) {
    threeEntries();
    settle();
    press(key::del);
    press(key::enter);  // SI
    settle();
    press(key::esc);
    visit();
    // The deleted entry is Amati, the first one shown. The file now holds the rest in sorted
    // order, although Cesari was stored before Bruni.
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Bruni", "Cesari"}));
}

TEST_F(BrowseTest, ABookReadOnlyInPartIsNeverWrittenBack) {
    threeEntries();
    const std::string before = fileBytes();
    // One read succeeds and the next fails with EBADF, so just one of the three entries gets into
    // memory.
    injectFileFault({FileOp::read, "120asd12.rub", EBADF, 1, 1});
    press(key::esc);  // the load's read error
    settle();
    press(key::del);
    press(key::enter);  // SI: the only entry read is deleted
    settle();
    press(key::esc);
    // Despite the change, leaving brings a message instead of a save: writing the book from memory
    // would drop the two entries that were never read.
    action([] {
        EXPECT_EQ(messageTitle(), "Attenzione!");
        EXPECT_EQ(boxLine2(), kPartialBookLines[1]);
        EXPECT_EQ(boxLine3(), kPartialBookLines[2]);
    });
    press(key::esc);
    visit();
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(BrowseTest, ABookReadOnlyInPartLeavesQuietlyWhenNothingChanged) {
    threeEntries();
    injectFileFault({FileOp::read, "120asd12.rub", EBADF, 1, 1});
    press(key::esc);  // the load's read error
    settle();
    press(key::esc);
    visit();  // the script holds no key for another message
}

// Text pasted over the browse screen has nowhere to go: its tabs and line ends are no
// commands (a line end would press the focused button).
TEST_F(BrowseTest, APasteGivesNoCommand) {
    threeEntries();
    settle();
    // Taken as keys, the first tab would move the focus to Preced and the line end would press it,
    // opening the message for the first entry. The focus, counter and box checks below would each
    // notice a part of that.
    headless::paste("a\tb\nc\t\n");
    action([] {
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(addressBookState.focus, 0);
        EXPECT_EQ(shownCounter(), "1/3");
        EXPECT_EQ(textAt(7, 21, 10), "► Succes ◄");
    });
    press(key::tab);  // typed keys still act
    action([] { EXPECT_EQ(addressBookState.focus, 1); });
    press(key::esc);
    visit();
}

TEST_F(BrowseTest, RunAddressBookIsOneVisit) {
    threeEntries();
    settle();
    press(key::esc);
    // Called in place of visit(), so the check that the script is used up has to follow here. A
    // second visit would find no keys left.
    runAddressBook();
    expectScriptDone();
}

}  // namespace
