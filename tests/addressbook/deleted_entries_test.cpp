// The browse screen's window of deleted and changed entries, through the screen's loop.
#include <gtest/gtest.h>

#include <cerrno>

#include "addressbook/address_book.h"
#include "addressbook/browse_screen.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "store/book/book_history.h"
#include "tests/addressbook/book_fixture.h"
#include "tests/addressbook/screen_helpers.h"

namespace {

history::Stamp testClock() {
    return {2003, 4, 5, 6, 7, 8};
}

class DeletedEntriesTest : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        addressBookState.focus = 0;
        history::setClock(testClock);
    }
    void TearDown() override {
        history::setClock(nullptr);
        BookTest::TearDown();
    }
    void visit() {
        EXPECT_EQ(runBrowseScreen(), 0);
        expectScriptDone();
    }
    // A visit that deletes the first entry shown (Amati) and leaves, saving.
    void deleteAmati() {
        writeBookFile({named("Cesari"), named("Amati"), named("Bruni")});
        settle();
        press(key::del);
        press(key::enter);
        settle();
        press(key::esc);
        visit();
        ASSERT_EQ(fileSurnames(), (std::vector<std::string>{"Bruni", "Cesari"}));
    }
    static std::size_t kept() {
        std::vector<BookHistoryEntry> e;
        EXPECT_EQ(listBookHistory(e), 0);
        return e.size();
    }
};

// An entry deleted in one visit comes back in the next as an addition, at its place.
TEST_F(DeletedEntriesTest, EnterPutsADeletedEntryBack) {
    deleteAmati();
    settle();
    press(key::f7);
    settle();
    headless::action([] {
        EXPECT_NE(headless::rowText(2).find("Voci cancellate o modificate"), std::string::npos);
        EXPECT_EQ(shown(7, 3, 35), "05.04.2003 06:07:08  Amati");
    });
    press(key::enter);
    settle();
    headless::action([] {
        EXPECT_EQ(shownSurname(), "Amati");
        EXPECT_EQ(shownCounter(), "1/3");
    });
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Amati", "Bruni", "Cesari"}));
    EXPECT_EQ(kept(), 1u);
}

// Nothing is put back over an equal entry, nor past 255 entries; Esc puts nothing back.
TEST_F(DeletedEntriesTest, NoDuplicateNoEntryPastTheLimit) {
    deleteAmati();
    struct Case {
        std::vector<AddressRecord> book;
        std::string line2, line3;
    };
    std::vector<AddressRecord> full;
    for (int i = 0; i < kMaxRecords; ++i) full.push_back(named("N" + std::to_string(1000 + i)));
    const std::vector<Case> cases = {
        {{named("Amati"), named("Bruni")}, "La voce è già nella rubrica.", ""},
        {full, "non é possibile gestire", "più di 255 record."},
    };
    for (const Case& c : cases) {
        writeBookFile(c.book);
        const std::string before = fileBytes();
        settle();
        press(key::f7);
        settle();
        press(key::enter);
        settle();
        headless::action([&c] {
            EXPECT_EQ(boxLine2(), c.line2);
            EXPECT_EQ(boxLine3(), c.line3);
        });
        press(key::enter);
        settle();
        press(key::esc);
        visit();
        EXPECT_EQ(fileBytes(), before);  // unchanged: nothing to save
    }
    writeBookFile({named("Bruni")});
    settle();
    press(key::f7);
    settle();
    press(key::esc);
    settle();
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), std::vector<std::string>{"Bruni"});
}

TEST_F(DeletedEntriesTest, WithoutAHistoryItSaysSo) {
    writeBookFile({named("Bruni")});
    settle();
    press(key::f7);
    headless::action([] { EXPECT_EQ(boxLine2(), "Nessuna voce cancellata."); });
    press(key::enter);
    settle();
    press(key::esc);
    visit();
}

// A book history that cannot be written: leaving asks; NO saves nothing.
TEST_F(DeletedEntriesTest, UnwritableHistoryAsksBeforeEntriesAreLost) {
    for (bool yes : {false, true}) {
        writeBookFile({named("Amati"), named("Bruni")});
        injectFileFault({FileOp::open, "120asd12.cnc", EACCES, 0, -1});
        settle();
        press(key::del);
        press(key::enter);
        settle();
        press(key::esc);
        headless::action([] { EXPECT_EQ(boxLine2(), "Le voci tolte non possono"); });
        yes ? press(key::enter) : headless::keys({key::right, key::enter});
        visit();
        clearFileFaults();
        const std::vector<std::string> want =
            yes ? std::vector<std::string>{"Bruni"} : std::vector<std::string>{"Amati", "Bruni"};
        EXPECT_EQ(fileSurnames(), want);
    }
}

// The way out of an end signal saves the visit's changes as leaving would, once, and
// keeps what it removes; with no visit under way it writes nothing.
TEST_F(DeletedEntriesTest, AnEndSignalSavesTheVisitAsLeavingWould) {
    writeBookFile({named("Amati"), named("Bruni")});
    saveBookOnEnd();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Amati", "Bruni"}));
    settle();
    press(key::del);
    press(key::enter);
    settle();
    headless::action([this] {
        saveBookOnEnd();
        EXPECT_EQ(fileSurnames(), std::vector<std::string>{"Bruni"});
        EXPECT_EQ(kept(), 1u);
    });
    press(key::esc);
    visit();
    EXPECT_EQ(fileSurnames(), std::vector<std::string>{"Bruni"});
    EXPECT_EQ(kept(), 1u);
}

}  // namespace
