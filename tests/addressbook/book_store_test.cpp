#include "store/book/book_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "tests/addressbook/book_fixture.h"

namespace {

using Book = std::vector<AddressRecord>;

class BookStoreTest : public BookTest {
  protected:
    // What a visit read from the file now.
    Book loadNow() {
        Book records;
        EXPECT_GE(readBookFile(records, kMaxBookFileRecords), 0);
        return records;
    }
    static Book with(Book b, const AddressRecord& r) {
        b.push_back(r);
        return b;
    }
};

// Two visits that loaded the same book, each saving its own addition: the second save
// keeps the first one's entry and says the disk had changed.
TEST_F(BookStoreTest, InterleavedSavesKeepBothVisitsEntries) {
    writeBookFile({named("Old")});
    const Book first = loadNow(), second = loadNow();
    BookSaveResult a = saveVisitChanges(second, with(second, named("Seconda")));
    EXPECT_EQ(a.status, 0);
    EXPECT_FALSE(a.diskChanged);
    BookSaveResult b = saveVisitChanges(first, with(first, named("Aaa")));
    EXPECT_EQ(b.status, 0);
    EXPECT_TRUE(b.diskChanged);
    EXPECT_TRUE(b.written);
    EXPECT_EQ(b.added, 1);
    EXPECT_EQ(b.total, 3);
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Aaa", "Old", "Seconda"}));
}

// Alone on the book, the visit's order is written as it stands (an entry changed in place
// keeps its place until the next load sorts it): the bytes of today's saves.
TEST_F(BookStoreTest, AnUnchangedDiskGetsTheVisitsBookAsItStands) {
    writeBookFile({named("A"), named("B")});
    const Book loaded = loadNow();
    Book final = loaded;
    final[0] = named("Z");  // changed in place
    BookSaveResult r = saveVisitChanges(loaded, final);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.diskChanged);
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Z", "B"}));
}

TEST_F(BookStoreTest, NothingToApplyToAChangedBookLeavesItUntouched) {
    writeBookFile({named("A")});
    const Book loaded = loadNow();
    writeBookFile({named("C"), named("A"), named("B")}, "tail");  // another program's order
    const std::string before = fileBytes();
    BookSaveResult r = saveVisitChanges(loaded, loaded);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.diskChanged);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(fileBytes(), before);
}

// A merged book may pass the 255 entries a visit can add up to; nothing is dropped.
TEST_F(BookStoreTest, AMergedBookMayHoldMoreThan255Entries) {
    Book theirs, mine;
    for (int i = 0; i < kMaxRecords; ++i) theirs.push_back(named("T" + std::to_string(1000 + i)));
    for (int i = 0; i < 10; ++i) mine.push_back(named("M" + std::to_string(i)));
    writeBookFile(theirs);
    BookSaveResult r = saveVisitChanges({}, mine);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.total, kMaxRecords + 10);
    EXPECT_EQ(fileBytes().size(), (kMaxRecords + 10) * kRecordSize);
}

// The save holds the data directory's lock while it reads, merges and replaces the file:
// another program's save or load cannot slip in between.
int checkLockHeld(const char* from, const char* to) {
    int fd = ::open("ARKIV", O_RDONLY | O_DIRECTORY);
    bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    EXPECT_TRUE(locked);
    return std::rename(from, to);
}

TEST_F(BookStoreTest, TheDataDirectoryIsLockedWhileTheBookIsReplaced) {
    setReplaceFileHook(checkLockHeld);
    BookSaveResult r = saveVisitChanges({}, {named("A")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"A"}));
}

struct ReadFailure {
    const char* what;
    FileFault fault;
    int number;
};

TEST_F(BookStoreTest, AFailedReadOfTheDiskBookWritesNothing) {
    const ReadFailure failures[] = {
        {"read refused", {FileOp::read, "120asd12.rub", EACCES, 1, 1}, kDosReadError},
        {"open refused", {FileOp::open, "120asd12.rub", EACCES, 0, 1}, kDosAccessDenied},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        writeBookFile({named("A"), named("B")});
        const std::string before = fileBytes();
        injectFileFault(f.fault);
        BookSaveResult r = saveVisitChanges({}, {named("C")});
        clearFileFaults();
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.dosError, f.number);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(BookStoreTest, ReadingStopsAtTheRecordLimit) {
    writeBookFile({named("A"), named("B"), named("C")});
    Book records;
    EXPECT_EQ(readBookFile(records, 3), 1);
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(readBookFile(records, 2), -1);
    EXPECT_EQ(lastDosError(), kDosNoMemory);
}

}  // namespace
