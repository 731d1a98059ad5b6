/*
 * Exercises the address book's search in two ways. A few tests load a book and call the matching
 * functions directly; the others queue keys, clicks, pastes and wheel turns as a script that the
 * real browse screen then plays. Queuing does nothing by itself: the checks wrapped in action run
 * at their place in the script once visit() enters the browse screen. Each script therefore has to
 * close what it opened and finish with the Esc that leaves the browse screen.
 */
#include "addressbook/search.h"

#include <gtest/gtest.h>

#include "addressbook/browse_screen.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "tests/addressbook/book_fixture.h"
#include "tests/addressbook/screen_helpers.h"

namespace {

using headless::action;
using headless::click;
using headless::keys;
using headless::mouseAt;
using headless::textAt;

class SearchTest : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        // The focus lives in state shared by all the tests, so it is put back here; a script
        // counts its Tabs from a known place.
        addressBookState.focus = 0;
    }
    // Plays the script queued so far. A leftover step fails as well, so a screen that closes too
    // early does not pass unnoticed.
    void visit() {
        EXPECT_EQ(runBrowseScreen(), 0);
        expectScriptDone();
    }
    // Written out of order on purpose. The book sorts them, so Amati, Bruni and Cesari stand at
    // positions 1, 2 and 3, which the counters in the tests rely on.
    void threeEntries() {
        writeBookFile({entry({{surname, "Cesari"}, {town, "Roma"}}),
                       entry({{surname, "Amati"}, {town, "Roma"}}),
                       entry({{surname, "Bruni"}, {town, "Roma"}})});
    }
    // Loads the book without any screen. A failed ASSERT leaves only this helper, not the test
    // that called it, so callers assert surnames() before they trust any positions.
    void loadFixture(const std::vector<AddressRecord>& records) {
        writeBookFile(records);
        ASSERT_EQ(initBook(), 0);
        loadBook();
    }
};

// Positions count from 1 in book order, not in the order written; an empty list means that nothing
// matches.
struct MatchCase {
    const char* what;
    AddressRecord pattern;
    std::vector<int> positions;
};

TEST_F(SearchTest, WholeFieldMatchWithAToZFolded) {
    loadFixture({entry({{surname, "Rossini"}, {town, "Roma"}}),
                 entry({{surname, "Rossi"}, {town, "Roma"}}),
                 entry({{surname, "ROSSI"}, {town, "Milano"}}), named("B\x85"), named("Ba")});
    // Book order: Ba, Bà, ROSSI Milano, Rossi Roma, Rossini.
    ASSERT_EQ(surnames(), (std::vector<std::string>{"Ba", "B\x85", "ROSSI", "Rossi", "Rossini"}));
    // A blank field in the pattern sets no condition, so the blank record finds all five. Filled
    // fields must all agree: surname ROSSI alone gives 3 and 4, and town roma then drops 3, which
    // is in Milano. Blanks in front of a value count as part of it.
    const MatchCase cases[] = {
        {"every field blank", blankRecord(), {1, 2, 3, 4, 5}},
        {"lowercase", named("rossi"), {3, 4}},
        {"two fields", entry({{surname, "ROSSI"}, {town, "roma"}}), {4}},
        {"only the beginning", named("Ross"), {}},
        {"plain letter", named("ba"), {1}},
        {"accented letter", named("b\x85"), {2}},
        {"accented letter folds no further", named("B\xB7"), {}},
        {"after leading blanks", entry({{town, " Roma"}}), {}},
        {"a field nobody has", entry({{firstName, "x"}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findMatches(c.pattern), c.positions);
    }
}

// Another program may end a field at its text: the shown value is found as it is shown,
// and still only as a whole.
TEST_F(SearchTest, AFieldEndedEarlyByAnotherProgramIsFoundByItsValue) {
    AddressRecord shortField = named("Rossi");
    // The surname is reached by its byte offset in the record, 63. If a field before it changes
    // size, this number must follow, or the writes below land in another field.
    char* surnameBytes = reinterpret_cast<char*>(&shortField) + 63;
    // Index 5 is the byte right after the five letters of "Rossi".
    surnameBytes[5] = '\0';
    for (int i = 6; i < 29; ++i) surnameBytes[i] = 'Z';  // left over after the zero byte
    loadFixture({shortField, named("Rossini")});
    ASSERT_EQ(surnames(), (std::vector<std::string>{"Rossi", "Rossini"}));
    // The Z bytes behind the zero must neither hide the entry nor lengthen its value, and "Ross"
    // must still not pass for the whole surname.
    EXPECT_EQ(findMatches(named("rossi")), std::vector<int>{1});
    EXPECT_EQ(findMatches(named("Ross")), std::vector<int>{});
    EXPECT_EQ(findMatches(named("Rossini")), std::vector<int>{2});
}

TEST(IsBlank, OnlyBlanksOrNothing) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank("    "));
    EXPECT_FALSE(isBlank("  a "));
    // The length is given explicitly: built from the bare literal, the view would stop at the zero
    // byte and be empty, which counts as blank.
    EXPECT_FALSE(isBlank(std::string_view("\0", 1)));
}

// In search mode the wheel steps through the matches, silent at both ends.
TEST_F(SearchTest, TheWheelStepsThroughTheMatches) {
    threeEntries();
    settle();
    keys({key::f3, key::f1});  // every box blank: all entries
    struct Step {
        int steps;
        const char* surname;
    };
    // From match 1 of 3, one step gives Bruni; four more would overshoot and stop at Cesari; five
    // back stop at Amati. No message box opens, unlike with the arrow keys.
    for (Step s : {Step{1, "Bruni"}, {4, "Cesari"}, {-5, "Amati"}}) {
        headless::wheel(40, 10, s.steps);
        // The step is captured by value because the check runs in visit(), long after this loop
        // has ended.
        action([s] {
            EXPECT_FALSE(boxOpen()) << s.steps;
            EXPECT_EQ(shownSurname(), s.surname) << s.steps;
        });
    }
    press(key::esc);
    settle();
    press(key::esc);
    visit();
}

TEST_F(SearchTest, SearchModeScreenAndSteppingThroughTheMatches) {
    threeEntries();
    settle();
    keys({key::f3, key::f1});  // every box blank: all entries
    action([] {
        EXPECT_EQ(shownSurname(), "Amati");
        // All nine columns are compared, blanks included, to show that nothing of the "1/3" drawn
        // there before is left.
        EXPECT_EQ(textAt(70, 4, 9), "  1      ");
        EXPECT_EQ(headless::attrAt(72, 4), 0x1F);
        EXPECT_EQ(textAt(2, 19, 16), "Modalità ricerca");
        EXPECT_EQ(trimmed(headless::rowText(25)), " corrispondenze trovate: 3");
        EXPECT_EQ(headless::attrAt(2, 25), 0x17);
        EXPECT_EQ(trimmed(headless::rowText(21)),
                  "                  ►Precedente◄▄       Fine    ▄    Successivo ▄");
        EXPECT_EQ(trimmed(headless::rowText(22)),
                  "                   ▀▀▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀▀▀");
        EXPECT_EQ(trimmed(headless::rowText(23)), "");
        EXPECT_TRUE(cursorAt(20, 21));
    });
    press(key::right);
    action([] {
        EXPECT_EQ(shownSurname(), "Bruni");
        EXPECT_EQ(shown(70, 4, 9), "  2");
    });
    // The first Right reaches Cesari, the last match; the second finds none after it and opens the
    // message.
    keys({key::right, key::right});
    action([] {
        EXPECT_EQ(messageTitle(), "Attenzione");
        EXPECT_EQ(boxLine2(), "non ci sono altre corrispondenze");  // cut to 32
    });
    press(key::esc);
    action([] {
        EXPECT_EQ(shownSurname(), "Cesari");
        EXPECT_EQ(shown(70, 4, 9), "  3");
    });
    // The previous Esc closed only the message box; this one ends the search mode, and the book's
    // own counter and key line return.
    press(key::esc);
    settle();
    action([] {
        EXPECT_EQ(shownSurname(), "Cesari");
        EXPECT_EQ(shownCounter(), "3/3");
        EXPECT_EQ(headless::textAt(1, 25, 8), "F1= Help");
    });
    press(key::esc);
    visit();
}

// A position counter of seven characters ("110/120") is covered entirely by the match
// counter, with no digit of it left over.
// The search form takes a paste as the entry form does: a tab to the next box.
TEST_F(SearchTest, APastedValueIsSearchedFor) {
    threeEntries();
    settle();
    press(key::f3);
    // The leading tab carries the paste from the first box to the surname, as the Tab key does in
    // the other tests.
    headless::paste("\tbruni\n");
    settle();
    press(key::f1);
    action([] {
        EXPECT_EQ(shown(2, 25, 30), "corrispondenze trovate: 1");
        EXPECT_EQ(shownSurname(), "Bruni");
    });
    // The match line still standing afterwards shows that the search mode stayed open.
    headless::paste("\n");  // no Fine
    action([] { EXPECT_EQ(shown(2, 25, 30), "corrispondenze trovate: 1"); });
    press(key::esc);
    settle();
    action([] { EXPECT_EQ(shownCounter(), "2/3"); });
    press(key::esc);
    visit();
}

TEST_F(SearchTest, TheMatchCounterCoversALongPositionCounter) {
    std::vector<AddressRecord> records;
    // The numbers run from 100 to 219, all three digits long, so text order is number order and
    // the position is the number less 99: Nome209 is entry 110.
    for (int i = 0; i < 120; ++i) records.push_back(named("Nome" + std::to_string(100 + i)));
    writeBookFile(records);
    settle();
    keys({key::down, key::up});  // 120/120, then 1/120: the longest counter was drawn
    action([] { EXPECT_EQ(shownCounter(), "1/120"); });
    press(key::f3);
    press(key::tab);
    // A box drops what was typed ahead, so the script settles before typing; sent straight after
    // the Tab, the letters would be lost.
    settle();
    type("Nome209");  // position 110
    press(key::f1);
    action([] {
        EXPECT_EQ(shownSurname(), "Nome209");
        EXPECT_EQ(textAt(70, 4, 9), "  1      ");
    });
    press(key::esc);
    settle();
    action([] { EXPECT_EQ(textAt(70, 4, 9), "110/120  "); });
    press(key::esc);
    visit();
}

TEST_F(SearchTest, PrecedenteAtTheFirstMatchSaysSo) {
    threeEntries();
    settle();
    // Left at the first match does not wrap round to Cesari: it opens the message, and the match
    // counter stays at 1.
    keys({key::f3, key::f1, key::left});
    action([] { EXPECT_EQ(boxLine2(), "non ci sono altre corrispondenze"); });
    press(key::esc);
    action([] { EXPECT_EQ(shown(70, 4, 9), "  1"); });
    press(key::esc);
    settle();
    press(key::esc);
    visit();
}

TEST_F(SearchTest, OneMatchStaysOnDisplayBothWays) {
    threeEntries();
    settle();
    press(key::f3);
    press(key::tab);
    settle();
    type("bruni");
    keys({key::f1, key::right});
    action([] { EXPECT_TRUE(boxOpen()); });
    // Esc closes the message from Right before Left asks in the other direction; with a single
    // match both ways end in the message.
    keys({key::esc, key::left});
    action([] { EXPECT_TRUE(boxOpen()); });
    press(key::esc);
    action([] {
        EXPECT_EQ(shownSurname(), "Bruni");
        EXPECT_EQ(trimmed(headless::rowText(25)), " corrispondenze trovate: 1");
    });
    press(key::esc);
    settle();
    action([] { EXPECT_EQ(shownCounter(), "2/3"); });
    press(key::esc);
    visit();
}

TEST_F(SearchTest, EveryWayOutOfTheSearchModeReturnsOnTheEntryShown) {
    for (int way : {0, 1, 2}) {  // Esc, a click on Fine, Enter on Fine
        SCOPED_TRACE(way);
        // Every round writes the book afresh and makes its own visit, so the two Rights start from
        // Amati each time.
        threeEntries();
        settle();
        keys({key::f3, key::f1, key::right, key::right});
        if (way == 0) press(key::esc);
        if (way == 1) click(40, 21);
        // One Tab is enough to reach Fine because the arrow keys step through the matches without
        // moving the focus from Precedente.
        if (way == 2) keys({key::tab, key::enter});
        settle();
        action([] {
            EXPECT_EQ(shownSurname(), "Cesari");
            EXPECT_EQ(shownCounter(), "3/3");
        });
        press(key::esc);
        visit();
    }
}

TEST_F(SearchTest, ButtonsAndRingOfTheSearchMode) {
    threeEntries();
    settle();
    keys({key::f3, key::f1, key::tab});
    action([] {
        EXPECT_EQ(textAt(35, 21, 12), "►   Fine   ◄");
        EXPECT_EQ(textAt(19, 21, 12), " Precedente ");
        EXPECT_TRUE(cursorAt(39, 21));
    });
    // Back from Fine to Precedente, then round the end of the ring to Successivo.
    keys({key::shiftTab, key::shiftTab});
    action([] {
        EXPECT_EQ(textAt(51, 21, 12), "►Successivo◄");
        EXPECT_TRUE(cursorAt(52, 21));
    });
    press(key::enter);  // Successivo
    action([] { EXPECT_EQ(shownSurname(), "Bruni"); });
    // A button acts on release, and only if the mouse is still on it; let go one row lower, it is
    // drawn raised again and the match stays.
    mouseAt(55, 21, 1);  // Successivo, released outside
    mouseAt(55, 22, 0);
    action([] {
        EXPECT_EQ(shownSurname(), "Bruni");
        EXPECT_EQ(textAt(51, 21, 13), "►Successivo◄▄");
    });
    click(25, 21);  // Precedente
    action([] { EXPECT_EQ(shownSurname(), "Amati"); });
    press(key::esc);
    settle();
    press(key::esc);
    visit();
}

TEST_F(SearchTest, CancellingTheFormLeavesTheBrowseScreenAsItWas) {
    for (int way : {0, 1}) {  // Esc in a box, a click on CANCEL
        SCOPED_TRACE(way);
        threeEntries();
        settle();
        press(key::right);
        std::string before;
        // Captured by reference, which holds because visit() runs this check within the same
        // round, while the string is still alive.
        action([&before] { before = headless::screenDump(); });
        press(key::f3);
        if (way == 0)
            press(key::esc);
        else
            click(75, 23);
        settle();
        action([&before] { EXPECT_EQ(headless::screenDump(), before); });
        press(key::esc);
        visit();
    }
}

TEST_F(SearchTest, NoMatchSaysSoAndKeepsTheEntry) {
    threeEntries();
    settle();
    press(key::right);
    press(key::f3);
    press(key::tab);
    settle();
    // Only the beginning of the surname on display, so the whole-field rule finds nothing, not
    // even this entry.
    type("Bru");
    press(key::f1);
    action([] {
        EXPECT_EQ(messageTitle(), "Ricerca");
        EXPECT_EQ(boxLine2(), "impossibile trovare una");
        EXPECT_EQ(boxLine3(), "corrispondenza!");
    });
    // Closing the message leads back to the browse screen, not to the form: one more Esc is enough
    // to leave.
    press(key::esc);
    settle();
    action([] {
        EXPECT_EQ(shownSurname(), "Bruni");
        EXPECT_EQ(shownCounter(), "2/3");
    });
    press(key::esc);
    visit();
}

// Reserved in this order: the match list, the screen-save area, the pattern, a node
// per match.
TEST_F(SearchTest, NoMemoryForTheListTheScreenOrThePattern) {
    threeEntries();
    settle();
    // Armed from inside the script, with the browse screen already up, so the count starts with
    // the search's own reservations. The second argument, used below, is how many of them are
    // granted before the refusal.
    action([] { refuseBuffers(1); });  // the match list: the search does not start, silently
    press(key::f3);
    action([] {
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(textAt(24, 2, 9), "R U B R I");  // still the browse screen
        EXPECT_EQ(shownSurname(), "Amati");
    });
    action([] { refuseBuffers(1, 1); });  // the screen-save area
    press(key::f3);
    action([] {
        EXPECT_EQ(messageTitle(), "Errore");
        EXPECT_EQ(boxLine2(), "memoria insufficiente...");
    });
    press(key::esc);
    action([] { refuseBuffers(1, 2); });  // the form opens, the pattern is refused
    keys({key::f3, key::f1});
    settle();
    action([] {
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(shownSurname(), "Amati");
        EXPECT_EQ(shownCounter(), "1/3");
    });
    press(key::esc);
    visit();
}

TEST_F(SearchTest, AMatchWithoutMemoryForItsNodeIsLeftOut) {
    threeEntries();
    settle();
    // The list, the screen and the pattern are granted, the first match's node is not.
    action([] { refuseBuffers(1, 3); });
    // Amati is the match that loses its node. The search goes on past it, so the count is 2 and
    // the display starts at Bruni.
    keys({key::f3, key::f1});
    action([] {
        EXPECT_EQ(shownSurname(), "Bruni");
        EXPECT_EQ(trimmed(headless::rowText(25)), " corrispondenze trovate: 2");
    });
    press(key::right);
    action([] { EXPECT_EQ(shownSurname(), "Cesari"); });
    press(key::esc);
    settle();
    // Cesari was the second match listed but is the third entry of the book; on return the counter
    // gives the place in the book.
    action([] { EXPECT_EQ(shownCounter(), "3/3"); });
    press(key::esc);
    visit();
}

TEST_F(SearchTest, SearchingNeverChangesTheBook) {
    threeEntries();
    // Read before the visit, so the comparison covers opening the book, the search and leaving
    // again.
    const std::string before = fileBytes();
    settle();
    keys({key::f3, key::f1, key::right, key::esc});
    settle();
    press(key::esc);
    visit();
    EXPECT_EQ(fileBytes(), before);
}

}  // namespace
