/*
 * Checks which entries a save puts into the book history and what happens to the book when that
 * history cannot be written. The tests write a book file, call saveVisitChanges with the entries a
 * visit read and those it ended with, then read the history back through keptSurnames. A fixed
 * clock makes the stamps comparable, and file faults are cleared around each test because they are
 * shared state.
 */
#include "store/book/book_history.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/addressbook/book_fixture.h"

namespace {

using Book = std::vector<AddressRecord>;

history::Stamp stampOfTest() {
    return {2002, 3, 4, 5, 6, 7};
}

// The clock and faults are set after the base SetUp and undone before the base TearDown, in mirror
// order.
class BookHistoryTest : public BookTest {
  protected:
    void SetUp() override {
        BookTest::SetUp();
        history::setClock(stampOfTest);
        clearFileFaults();
    }
    void TearDown() override {
        clearFileFaults();
        history::setClock(nullptr);
        BookTest::TearDown();
    }
    // Lists the history in the order it returns, checking stamp and origin of each entry on the
    // way.
    static std::vector<std::string> keptSurnames() {
        std::vector<BookHistoryEntry> entries;
        EXPECT_EQ(listBookHistory(entries), 0);
        std::vector<std::string> names;
        for (const auto& e : entries) {
            AddressRecord r;
            EXPECT_EQ(readBookHistoryEntry(e, r), 0);
            EXPECT_EQ(e.when, stampOfTest());
            EXPECT_EQ(e.origin, "velmora");
            names.push_back(fieldOf(r, surname));
        }
        return names;
    }
};

// Each way an entry leaves the book at a save keeps it, once, and nothing else is kept.
TEST_F(BookHistoryTest, EveryEntryThatLeavesTheBookIsKept) {
    struct Case {
        const char* name;
        Book disk, loaded, final;       // the file at the save, what the visit read, its end
        std::vector<std::string> kept;  // newest first
    };
    const AddressRecord a = named("A"), b = named("B"), c = named("C"), b2 = named("B2");
    // In the merged case C is on the disk but not in loaded, so it is another visit's addition: it
    // stays, and only A counts as leaving.
    const std::vector<Case> cases = {
        {"deleted", {a, b}, {a, b}, {a}, {"B"}},
        {"changed", {a, b}, {a, b}, {a, b2}, {"B"}},
        {"deleted and changed", {a, b, c}, {a, b, c}, {b2}, {"C", "B", "A"}},
        {"merged with another visit", {a, b, c}, {a, b}, {b}, {"A"}},
        {"an equal pair, one deleted", {a, a}, {a, a}, {a}, {"A"}},
        {"only additions", {a}, {a}, {a, b}, {}},
        {"already gone from the disk", {a}, {a, b}, {a}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the history of the previous case would still be there and keptSurnames
        // would return its names too.
        std::filesystem::remove(dir / "ARKIV" / "120asd12.cnc");
        writeBookFile(k.disk);
        BookSaveResult r = saveVisitChanges(k.loaded, k.final);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(keptSurnames(), k.kept);
    }
}

// A book history that cannot be written leaves the book as it was; the caller may save
// without it.
TEST_F(BookHistoryTest, UnwritableHistoryWritesNoBookUnlessToldToGoWithoutIt) {
    for (int hostErrno : {EIO, EACCES, EROFS}) {
        SCOPED_TRACE(hostErrno);
        writeBookFile({named("A"), named("B")});
        const std::string before = fileBytes();
        injectFileFault({FileOp::open, "120asd12.cnc", hostErrno});
        BookSaveResult r = saveVisitChanges({named("A"), named("B")}, {named("A")});
        clearFileFaults();
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.historyUnwritable);
        EXPECT_FALSE(r.noSpace);
        EXPECT_EQ(fileBytes(), before);
        clearErrorState();
        // The last argument, false, lets the save go on without a history.
        r = saveVisitChanges({named("A"), named("B")}, {named("A")}, {}, false);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(fileSurnames(), std::vector<std::string>{"A"});
        EXPECT_TRUE(keptSurnames().empty());
    }
}

TEST(BookHistoryLeaving, EachOccurrenceOnce) {
    const AddressRecord a = named("A"), b = named("B");
    // Occurrences are counted: three A's against one that stays leave two.
    EXPECT_EQ(entriesLeaving({a, b, a, a}, {a, b}).size(), 2u);
    EXPECT_TRUE(entriesLeaving({a, b}, {b, a}).empty());
    EXPECT_EQ(entriesLeaving({a}, {}).size(), 1u);
}

}  // namespace
