/*
 * Plays whole visits to the address book, from opening the browse screen to leaving it, and checks
 * what is shown on the way and what the file holds afterwards. A test first queues a script:
 * press, type, click and settle add input, and action adds a check that runs when the script gets
 * to it. Nothing happens until visit() runs the browse screen, which takes the queue in order, so
 * a script has to end with the keys that leave the screen. The book in use lives in the global
 * addressBookState, which some tests also read after the visit.
 */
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
using headless::textAt;

class FlowTest : public BookTest {
  protected:
    // The state is global and outlives a test; the focus is set to 0 so that a script starts from
    // the same item whichever test ran before.
    void SetUp() override {
        BookTest::SetUp();
        addressBookState.focus = 0;
    }
    // Runs the queued script. The screen has to return 0 and the script has to be used up, so an
    // event too many fails the test as well. Queue everything before the call.
    void visit() {
        EXPECT_EQ(runBrowseScreen(), 0);
        expectScriptDone();
    }
    // The file order is Cesari, Amati, Bruni, but the screen sorts on loading and shows Amati as
    // 1/3. A save writes the sorted list, so a file still in the first order has not been written.
    void threeEntries() { writeBookFile({named("Cesari"), named("Amati"), named("Bruni")}); }
    // Tab to the next box of the form (Tab drops pending keys, so the script waits).
    void tab(int times = 1) {
        for (int i = 0; i < times; ++i) {
            press(key::tab);
            settle();
        }
    }
};

// Keys typed before the book's screen is shown are dropped; one pressed once it can be
// seen always counts, however soon (the screen drops what came before it is presented).
TEST_F(FlowTest, AKeyPressedOnceTheBookIsShownCounts) {
    threeEntries();
    press('x');  // typed ahead: dropped
    headless::keyOnceShown(key::f2, "R U B R I C A");
    action([] { EXPECT_EQ(headless::textAt(73, 23, 6), "CANCEL"); });  // the entry form
    press(key::esc);
    settle();
    // The first Esc closes the entry form, this one leaves the book.
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Cesari", "Amati", "Bruni"}));  // untouched
}

// ---- adding ----

TEST_F(FlowTest, AddedEntryIsShownAtItsSortedPlaceAndSavedPadded) {
    threeEntries();
    settle();
    press(key::f2);
    // The form opens on the company box; one Tab goes to the surname, the next to the first name.
    tab();
    type("Bellini");
    tab();
    type("Anna");
    press(key::f1);
    settle();
    action([] {
        EXPECT_EQ(shownSurname(), "Bellini");
        EXPECT_EQ(shown(46, 7, 29), "Anna");
        EXPECT_EQ(shownCounter(), "2/4");
    });
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Amati", "Bellini", "Bruni", "Cesari"}));
    // Bellini is the second record, so it starts at one kRecordSize. The comparison takes the
    // kLinkOffset bytes of text and leaves out what follows them in the record.
    EXPECT_EQ(fileBytes().substr(kRecordSize, kLinkOffset),
              textBytesOf(entry({{surname, "Bellini"}, {firstName, "Anna"}})));
}

TEST_F(FlowTest, AnEntryWithoutCompanyComesBeforeTheCompanies) {
    writeBookFile({entry({{company, "Beta"}}), entry({{company, "Acme"}})});
    settle();
    press(key::f2);
    // One Tab leaves the company blank, and a blank company sorts before Acme and Beta: Zeta comes
    // first, 1/3, although Z is after A and B.
    tab();
    type("Zeta");
    press(key::f1);
    settle();
    action([] {
        EXPECT_EQ(shownSurname(), "Zeta");
        EXPECT_EQ(shownCounter(), "1/3");
    });
    press(key::esc);
    visit();
}

TEST_F(FlowTest, AccentedLettersAreStoredAsTheirOwnCodes) {
    settle();
    press(key::f2);
    type("Società");
    press(key::f1);
    settle();
    press(key::esc);
    visit();
    std::string bytes = fileBytes();
    ASSERT_EQ(bytes.size(), kRecordSize);
    // In CP437 à is the single byte 0x85, where UTF-8 takes two. The seven letters fill bytes 0 to
    // 6, and byte 7 is the blank that pads the field.
    EXPECT_EQ(bytes.substr(0, 8), "Societ\x85 ");
}

TEST_F(FlowTest, ACancelledFormAddsNothing) {
    // 0 is no key here: it picks the click on CANCEL.
    for (int cancel : {int{key::esc}, 0}) {
        SCOPED_TRACE(cancel);
        settle();
        press(key::f2);
        type("Nessuno");
        if (cancel)
            press(cancel);
        else
            click(75, 23);  // CANCEL
        settle();
        action([] { EXPECT_EQ(shownSurname(), " ???"); });
        press(key::esc);
        visit();
        // Leaving an empty book with nothing added creates no file, so the second pass starts
        // without one too.
        EXPECT_FALSE(std::filesystem::exists(bookPath()));
    }
}

// Full at 255, and past it: two programs' entries merged may make more.
TEST_F(FlowTest, AFullBookRefusesAdditionsBeforeAnyDiskCheck) {
    for (int entries : {kMaxRecords, kMaxRecords + 40}) {
        SCOPED_TRACE(entries);
        std::vector<AddressRecord> many;
        for (int i = 0; i < entries; ++i) many.push_back(named("N" + std::to_string(1000 + i)));
        writeBookFile(many);
        headless::setFreeSpace(0);  // a disk check would complain instead
        settle();
        for (bool byMouse : {false, true}) {
            if (byMouse)
                click(37, 21);
            else
                press(key::f2);
            action([] {
                EXPECT_EQ(messageTitle(), "Attenzione!");
                EXPECT_EQ(boxLine2(), cp437::toUtf8("non é possibile gestire"_cp));
                EXPECT_EQ(boxLine3(), cp437::toUtf8("più di 255 record."_cp));
            });
            press(key::esc);
        }
        press(key::esc);
        visit();
        EXPECT_EQ(addressBookState.book.freeBytes, 0);  // the estimate was not touched
    }
}

TEST_F(FlowTest, EveryOpeningOfTheFormLowersTheFreeSpaceEstimate) {
    threeEntries();
    // An opening takes 347 off the estimate before it is compared with the 4000 needed. From 4694
    // two forms can open, as exactly 4000 left still passes.
    const int start = 4000 + 2 * 347;
    headless::setFreeSpace(start);
    settle();
    press(key::f2);  // 4347 left
    press(key::esc);
    settle();
    press(key::f4);  // 4000 left: still enough
    press(key::esc);
    settle();
    press(key::f2);  // 3653: refused
    action([] {
        EXPECT_EQ(messageTitle(), "Errore");
        EXPECT_EQ(boxLine2(), cp437::toUtf8("Non c'è sufficiente spazio nel"_cp));
        EXPECT_EQ(boxLine3(), "disco...");
    });
    press(key::esc);
    press(key::f4);  // refused as well
    action([] { EXPECT_EQ(boxLine3(), "disco..."); });
    press(key::esc);
    press(key::esc);
    visit();
    // The two refused openings were counted too: 4694 - 1388 = 3306.
    EXPECT_EQ(addressBookState.book.freeBytes, start - 4 * 347);
}

TEST_F(FlowTest, TwentyCancelledFormsCostTwentyRecordsOfSpace) {
    headless::setFreeSpace(1000000);
    settle();
    for (int i = 0; i < 20; ++i) {
        press(key::f2);
        press(key::esc);
        settle();
    }
    press(key::esc);
    visit();
    // Cancelling gives nothing back: 20 * 347 is 6940, which leaves 993060.
    EXPECT_EQ(addressBookState.book.freeBytes, 1000000 - 20 * 347);
}

TEST_F(FlowTest, AnInvalidDriveRefusesEveryForm) {
    setFreeSpaceHook([] { return int64_t{-1}; });
    press(key::esc);  // the load's error message
    settle();
    press(key::f2);
    action([] { EXPECT_EQ(boxLine3(), "disco..."); });
    press(key::esc);
    press(key::esc);
    visit();
}

TEST_F(FlowTest, NoMemoryForTheFormShowsTheMessage) {
    threeEntries();
    settle();
    // Made from an action, the refusal starts with the screen already open, so it meets the form's
    // buffer.
    action([] { refuseBuffers(1); });
    press(key::f2);
    action([] {
        EXPECT_EQ(messageTitle(), "Errore");
        EXPECT_EQ(boxLine2(), "memoria insufficiente...");
    });
    press(key::esc);
    press(key::esc);
    visit();
}

TEST_F(FlowTest, NoMemoryForTheNewRecordOpensTheFormButAddsNothing) {
    threeEntries();
    const std::string before = fileBytes();
    settle();
    action([] { refuseBuffers(1, 1); });  // the screen-save area is granted
    press(key::f2);
    tab();
    type("Fantasma");
    press(key::f1);
    settle();
    action([] {
        // No message tells of the failure: the form closes and the screen is back on Amati.
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(shownSurname(), "Amati");
        EXPECT_EQ(shownCounter(), "1/3");
    });
    press(key::esc);
    visit();
    EXPECT_EQ(fileBytes(), before);
}

// ---- two programs on one book ----

// The visit of a second program on the same ARKIV, run while the first one is still open
// (the first one's state is set aside meanwhile, as it lives in another process): the
// script's next events, up to its Esc, are the second program's.
void secondProgram() {
    action([] {
        // This runs while the first screen is still in its own call, so the inner one reads the
        // same script. Without the move out and back, the second program would work on the first
        // one's book, and the first would go on with the second's.
        AddressBookState first = std::move(addressBookState);
        addressBookState = AddressBookState{};
        EXPECT_EQ(runBrowseScreen(), 0);
        addressBookState = std::move(first);
    });
}

TEST_F(FlowTest, TwoProgramsAddingToOneBookKeepBothEntries) {
    writeBookFile({named("Mezzo")});
    settle();
    press(key::f2);
    tab();
    type("Aaa Prima");
    press(key::f1);
    settle();
    // The second program adds an entry and leaves (saved) before the first one leaves.
    secondProgram();
    settle();
    press(key::f2);
    tab();
    type("Aab Seconda");
    press(key::f1);
    settle();
    press(key::esc);
    settle();
    // Back in the first program: the file has the second one's save, while Aaa Prima is still only
    // in memory.
    action([this] {
        EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Aab Seconda", "Mezzo"}));
    });
    // Leaving saves. The file is no longer the one loaded, so the two lists are merged and a
    // message says so; Enter closes it.
    press(key::esc);
    action([] {
        EXPECT_EQ(messageTitle(), kMergedBookLines[0]);
        EXPECT_EQ(boxLine2(), kMergedBookLines[1]);
        EXPECT_EQ(boxLine3(), kMergedBookLines[2]);
    });
    press(key::enter);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Aaa Prima", "Aab Seconda", "Mezzo"}));
}

// An entry changed here and deleted there survives in its changed form; the other
// program's own addition stays.
TEST_F(FlowTest, AnEntryChangedHereAndDeletedThereIsKept) {
    threeEntries();
    settle();
    press(key::f4);  // Amati
    tab(2);
    type("Anna");
    press(key::f1);
    settle();
    secondProgram();
    settle();
    // The second program loads the file, where Amati has no first name yet, and deletes the entry;
    // Enter answers SI.
    press(key::del);  // Amati
    press(key::enter);
    press(key::f2);
    tab();
    type("Dotti");
    press(key::f1);
    settle();
    press(key::esc);
    settle();
    press(key::esc);
    action([] { EXPECT_EQ(messageTitle(), kMergedBookLines[0]); });
    press(key::enter);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Amati", "Bruni", "Cesari", "Dotti"}));
    EXPECT_EQ(fileBytes().substr(0, kLinkOffset),
              textBytesOf(entry({{surname, "Amati"}, {firstName, "Anna"}})));
}

// Alone on the book, leaving says nothing more than before.
TEST_F(FlowTest, ASaveAloneOnTheBookSaysNothing) {
    threeEntries();
    settle();
    press(key::del);
    press(key::enter);
    // Nothing follows this Esc in the script, so a message box would find no key to close it.
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Bruni", "Cesari"}));
}

// ---- modifying ----

TEST_F(FlowTest, AModifiedEntryKeepsItsPlaceUntilTheNextVisit) {
    threeEntries();
    settle();
    press(key::f4);
    action([] { EXPECT_EQ(trimmed(textAt(7, 7, 29)), "Amati"); });
    tab();
    // Inserted at the first cell, the Z goes in front: ZAmati. The entry stays at 1/3 although it
    // now sorts last.
    type("Z");
    press(key::f1);
    settle();
    action([] {
        EXPECT_EQ(shownSurname(), "ZAmati");
        EXPECT_EQ(shownCounter(), "1/3");
    });
    press(key::esc);
    visit();
    // Saved in the order shown, no longer sorted. The next visit sorts on loading, to Bruni,
    // Cesari, ZAmati, and Down then goes to the last entry.
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"ZAmati", "Bruni", "Cesari"}));
    settle();
    action([] { EXPECT_EQ(shownSurname(), "Bruni"); });
    press(key::down);
    action([] { EXPECT_EQ(shownSurname(), "ZAmati"); });
    press(key::esc);
    visit();
}

TEST_F(FlowTest, ConfirmingTheFormCountsAsAChange) {
    threeEntries();  // stored out of order
    settle();
    press(key::f4);
    // Nothing was typed, yet F1 makes leaving write the file, now in sorted order.
    press(key::f1);
    settle();
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Amati", "Bruni", "Cesari"}));
}

TEST_F(FlowTest, ModifyingAFieldFromAnotherProgramStoresItPadded) {
    std::string raw(kRecordSize, '\0');
    // Bytes 63 to 66 hold the surname and the rest are zeros, where this program pads with blanks.
    // Confirming the form rewrites the text fields with that padding.
    raw.replace(63, 4, "Orsi");
    writeRaw(raw);
    settle();
    press(key::f4);
    press(key::f1);
    settle();
    press(key::esc);
    visit();
    ASSERT_EQ(fileBytes().size(), kRecordSize);
    EXPECT_EQ(fileBytes().substr(0, kLinkOffset), textBytesOf(named("Orsi")));
}

// ---- deleting ----

struct DeleteCase {
    const char* what;
    std::vector<int> before;  // moves before Cancella
    bool only;                // a book of one entry
    const char* surname;      // shown afterwards
    // Position and total, such as 1/2; empty when no entry is left.
    const char* counter;
};

TEST_F(FlowTest, DeletingShowsTheEntryBefore) {
    const DeleteCase cases[] = {
        {"the only entry", {}, true, " ???", ""},
        {"the first of three", {}, false, "Bruni", "1/2"},
        {"the last of three", {key::down}, false, "Bruni", "2/2"},
        {"the second of three", {key::right}, false, "Amati", "1/2"},
    };
    // Without Amati there is no entry before, so the new first one, Bruni, is shown. Without
    // Cesari it is Bruni at 2/2, and without Bruni it is Amati at 1/2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.only)
            writeBookFile({named("Solo")});
        else
            threeEntries();
        settle();
        for (int k : c.before) press(k);
        press(key::del);
        action([] {
            EXPECT_EQ(questionTitle(), "Conferma");
            EXPECT_EQ(boxLine2(), "Vuoi veramente cancellare il");
            EXPECT_EQ(boxLine3(), "record?");
        });
        press(key::enter);  // SI
        std::string surnameText = c.surname, counter = c.counter;
        action([surnameText, counter] {
            EXPECT_EQ(shownSurname(), surnameText);
            EXPECT_EQ(shownCounter(), counter);
        });
        press(key::esc);
        visit();
        EXPECT_EQ(fileSurnames().size(), c.only ? 0u : 2u);
    }
}

TEST_F(FlowTest, OnlyASiDeletes) {
    for (int way : {0, 1, 2}) {  // NO, the question cannot open, Cancella by mouse then NO
        SCOPED_TRACE(way);
        threeEntries();
        const std::string before = fileBytes();
        settle();
        if (way == 1) action([] { refuseBuffers(1); });
        if (way == 2)
            click(52, 21);
        else
            press(key::del);
        // Right goes from SI to NO. With no question open these keys would reach the browse screen
        // instead, so that case leaves them out.
        if (way != 1) keys({key::right, key::enter});  // NO
        action([] {
            EXPECT_EQ(shownSurname(), "Amati");
            EXPECT_EQ(shownCounter(), "1/3");
        });
        press(key::esc);
        visit();
        EXPECT_EQ(fileBytes(), before);
    }
}

}  // namespace
