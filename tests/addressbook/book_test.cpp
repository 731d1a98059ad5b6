/*
 * Tests the address book in memory and its way to and from the file: positions, key order,
 * sorting, loading, saving, and the dialogs shown when memory, files or locks fail. A typical test
 * calls initBook, fills the book with loadBook or addAll, runs one operation, and then looks at
 * addressBookState.book or at the bytes on disk. Since a dialog waits for a key, its checks
 * (action) and answers (key) are queued before the call that opens it, and expectScriptDone
 * afterwards shows that the script was used up. Injected faults and hooks are global, so tests
 * that loop over cases clear them before the next one.
 */
#include "addressbook/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include "errors/error_texts.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "store/book/entry_identity.h"
#include "store/store_lock.h"
#include "tests/addressbook/book_fixture.h"
#include "tests/addressbook/screen_helpers.h"
#include "tests/support/lock_holder.h"

namespace {

using headless::action;
using headless::key;
using headless::textAt;

// Puts each record at the front, so the book ends up in the reverse of the list given, and does
// not sort. The block is moved because the book takes it over.
void addAll(const std::vector<AddressRecord>& records) {
    for (const auto& r : records) {
        RecordBlock b = allocateRecord();
        *b.record = r;
        insertFirst(std::move(b));
    }
}

// ---- positions and sentinels ----

TEST_F(BookTest, PositionsOutsideTheBookReachTheSentinels) {
    ASSERT_EQ(initBook(), 0);
    addAll({named("B"), named("A")});
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "B"}));
    // With two entries the valid positions are 1 and 2. Position 0 is the head sentinel and 3, the
    // count plus one, the tail; anything further out, such as -4 or 300, gives the nearer
    // sentinel.
    AddressRecord* head = &recordAt(0);
    AddressRecord* tail = &recordAt(3);
    EXPECT_EQ(&recordAt(-4), head);
    EXPECT_EQ(&recordAt(300), tail);
    EXPECT_NE(head, tail);
    EXPECT_NE(&recordAt(1), head);
    EXPECT_NE(&recordAt(2), tail);
    // Removing at a sentinel's position must do nothing: the count stays 2, and only the removal
    // at 1 takes an entry out.
    removeRecord(0);
    removeRecord(3);
    EXPECT_EQ(addressBookState.book.count, 2);
    removeRecord(1);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"B"}));
}

TEST_F(BookTest, InitFailsWhenTheSentinelsCannotBeHad) {
    // Lets one buffer through and refuses the next, so initBook fails halfway. The second initBook
    // shows that such a failure does not stand in the way of a later start.
    refuseBuffers(1, 1);
    EXPECT_EQ(initBook(), -1);
    refuseBuffers(0);
    EXPECT_EQ(initBook(), 0);
}

// ---- key comparison ----

struct CompareCase {
    const char* what;
    AddressRecord a;
    AddressRecord b;
    int sign;
};

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// The company is compared before the surname, so a record with a blank company precedes one with
// "Acme" whatever its surname. Byte 0x85 is 133 and must come after 'Z' (90); read as a signed
// char it would be -123 and come first.
TEST(CompareRecords, OrdersByTheFoldedKeyOfAllFields) {
    const CompareCase cases[] = {
        {"blank company first", entry({{surname, "Zeta"}}), entry({{company, "Acme"}}), -1},
        {"case of a-z ignored", entry({{surname, "rossi"}}), entry({{surname, "ROSSI"}}), 0},
        {"accented after every ASCII letter", entry({{surname, "\x85"}}), entry({{surname, "Z"}}),
         1},
        {"accented matches no plain letter", entry({{surname, "\x85"}}), entry({{surname, "a"}}),
         1},
        {"shorter surname first", entry({{surname, "Ross"}}), entry({{surname, "Rossi"}}), -1},
        {"company before surname", entry({{company, "B"}, {surname, "A"}}),
         entry({{company, "A"}, {surname, "Z"}}), 1},
        {"last field decides", entry({{website, "b.it"}}), entry({{website, "A.IT"}}), 1},
        {"identical", entry({{town, "Roma"}}), entry({{town, "Roma"}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sign(compareRecords(c.a, c.b)), c.sign);
        // The swapped comparison must give the opposite sign, otherwise a sort could depend on
        // which record it happens to pass first.
        EXPECT_EQ(sign(compareRecords(c.b, c.a)), -c.sign);
    }
}

TEST(CompareRecords, FieldsWithoutZeroBytesStayInsideTheRecord) {
    uint8_t raw[kRecordSize];
    // No field has a zero byte to end it, so a comparison that looked for one would run on past
    // the field and the record.
    std::memset(raw, 'q', sizeof raw);
    AddressRecord a, b;
    decodeRecord(raw, a);
    // The two records differ in this byte alone, so 'q' before 'r' decides only if the comparison
    // reaches the end of the last field.
    raw[kLinkOffset - 2] = 'r';  // last byte of the website field
    decodeRecord(raw, b);
    EXPECT_LT(compareRecords(a, b), 0);
    EXPECT_EQ(compareRecords(a, a), 0);
}

TEST(CompareRecords, NeedsNoBufferAndNeverFails) {
    // Refuses far more requests than a comparison could need: it has no way to report a failure to
    // a sort, so it must work without allocating. The refusal is lifted at the end for the tests
    // that follow.
    refuseBuffers(1000);
    EXPECT_LT(compareRecords(named("A"), named("B")), 0);
    refuseBuffers(0);
}

// ---- sorting, adding ----

TEST_F(BookTest, SortIsStableAndAddPutsTheNewEntryAheadOfItsEquals) {
    ASSERT_EQ(initBook(), 0);
    // insertFirst reverses: book order before the sort is C, rossi, A, ROSSI.
    addAll({named("ROSSI"), named("A"), named("rossi"), named("C")});
    // "rossi" and "ROSSI" have the same folded key, so a stable sort leaves "rossi" first, as it
    // stood before.
    sortBook();
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "C", "rossi", "ROSSI"}));
    RecordBlock b = allocateRecord();
    *b.record = named("Rossi");
    // The sorted book is A, C, rossi, ROSSI. The new entry equals the last two and goes ahead of
    // both, at position 3, which addRecord returns.
    EXPECT_EQ(addRecord(std::move(b)), 3);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "C", "Rossi", "rossi", "ROSSI"}));
    // The search goes by the folded key and gives the first equal entry, here "Rossi" at 3 and not
    // the "ROSSI" spelled the same at 5.
    EXPECT_EQ(positionOf(named("ROSSI")), 3);
    // A key that is not in the book gives 5, the number of entries, and not the place where it
    // would be inserted.
    EXPECT_EQ(positionOf(named("nobody")), 5);
}

// The link slot holds the entry's identity: it goes with the text.
// The sort gives exactly the order of exchanging neighbours until none is out of place:
// books of many equal keys, keys equal but for case, blanks and accents, in every order.
TEST_F(BookTest, SortGivesTheOrderOfExchangingNeighbours) {
    const char* const names[] = {"Rossi", "ROSSI", "rossi", "Bianchi", "", "Ross", "\x85", "a"};
    // The fixed seed gives the same books at each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<AddressRecord> records;
        for (int i = 0; i < 300; ++i) {
            AddressRecord r = named(names[random() % std::size(names)]);
            setField(r, firstName, names[random() % std::size(names)]);
            // The running number goes into the link slot, over two bytes because 300 does not fit
            // in one (299 is 43 and 1). It tells records of equal text apart, so an exchange of
            // equals shows up.
            r.next = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0};
            records.push_back(r);
        }
        ASSERT_EQ(initBook(), 0);
        addAll(records);
        // addAll reverses its list, so the reference sort has to start from the reversed records
        // to see the same initial order as the book.
        std::vector<AddressRecord> expected(records.rbegin(), records.rend());
        // The reference moves a record forward only while its neighbour is strictly greater, which
        // leaves equal keys in their first order.
        for (std::size_t i = 1; i < expected.size(); ++i)
            for (std::size_t j = i; j > 0 && compareRecords(expected[j - 1], expected[j]) > 0; --j)
                std::swap(expected[j - 1], expected[j]);
        sortBook();
        ASSERT_EQ(addressBookState.book.count, 300);
        // Whole records are compared, link slot included; comparing the text alone would miss
        // equal entries that changed places.
        for (int p = 1; p <= 300; ++p)
            ASSERT_EQ(std::memcmp(&recordAt(p), &expected[static_cast<std::size_t>(p - 1)],
                                  sizeof(AddressRecord)),
                      0)
                << "round " << round << ", position " << p;
        freeBook();
    }
}

TEST_F(BookTest, ExchangeSwapsTextAndIdentity) {
    ASSERT_EQ(initBook(), 0);
    AddressRecord a = named("A"), b = named("B");
    a.next = {1, 2, 3, 4};
    b.next = {5, 6, 7, 8};
    // Given as B, A, the entries stand in the book as A, B before the exchange.
    addAll({b, a});
    exchangeRecords(1, 2);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(recordAt(1).next, b.next);
    EXPECT_EQ(recordAt(2).next, a.next);
}

// ---- loading ----

TEST_F(BookTest, LoadSortsAndPutsEqualKeysInReverseFileOrder) {
    // Loading puts each record at the front and then sorts stably, so ROSSI, later in the file,
    // comes before rossi. The Acme record has a company and therefore follows those with none; its
    // surname is the empty last name.
    writeBookFile({named("Verdi"), named("rossi"), entry({{company, "Acme"}}), named("ROSSI"),
                   named("Bianchi")});
    ASSERT_EQ(initBook(), 0);
    loadBook();
    EXPECT_EQ(surnames(), (std::vector<std::string>{"Bianchi", "ROSSI", "rossi", "Verdi", ""}));
    EXPECT_EQ(fieldOf(recordAt(5), company), "Acme");
    // Sorting at the load changes the order but must not count as a modification by the user.
    EXPECT_FALSE(addressBookState.book.modified);
    EXPECT_FALSE(addressBookState.book.partial);
}

TEST_F(BookTest, LoadTakesWholeRecordsOnly) {
    // The tail runs from nothing to one byte short of a record. It is dropped without a message
    // and does not make the load partial, unlike a read that fails.
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}, kRecordSize - 1}) {
        SCOPED_TRACE(extra);
        writeBookFile({named("A"), named("B"), named("C")}, std::string(extra, 'x'));
        ASSERT_EQ(initBook(), 0);
        loadBook();
        EXPECT_EQ(addressBookState.book.count, 3);
        EXPECT_FALSE(addressBookState.book.partial);
        freeBook();
    }
    EXPECT_EQ(headless::rowText(11), std::string(80, ' '));  // no message was shown
}

TEST_F(BookTest, AbsentFileIsAnEmptyBookWithoutAMessage) {
    ASSERT_EQ(initBook(), 0);
    loadBook();
    EXPECT_EQ(addressBookState.book.count, 0);
    // An absent file and a refused one both give a count of 0; partial is what tells them apart,
    // and here it stays false.
    EXPECT_FALSE(addressBookState.book.partial);
    EXPECT_EQ(errorState.errorNumber, 0);
    EXPECT_EQ(headless::screenDump(), [] {
        headless::install();
        return headless::screenDump();
    }());
}

TEST_F(BookTest, LoadTakesTheFreeSpaceFigure) {
    headless::setFreeSpace(123456);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    EXPECT_EQ(addressBookState.book.freeBytes, 123456);
}

TEST_F(BookTest, MemoryRunningOutWhileLoadingKeepsWhatWasReadAndMarksTheBookPartial) {
    writeBookFile({named("C"), named("A"), named("B")});
    ASSERT_EQ(initBook(), 0);
    // Two blocks are granted after initBook and the third is refused, so C and A are kept and B is
    // lost. What was read is still sorted.
    refuseBuffers(1, 2);  // the third record's block
    action([] {
        EXPECT_EQ(messageTitle(), "Errore!");
        EXPECT_EQ(boxLine2(), "memoria insufficiente...");
    });
    key(27);
    loadBook();
    expectScriptDone();
    EXPECT_EQ(surnames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(addressBookState.book.partial);
}

TEST_F(BookTest, MemoryRunningOutAfterTheLastRecordIsNoPartialLoad) {
    writeBookFile({named("A"), named("B")});
    ASSERT_EQ(initBook(), 0);
    // With two records in the file the refused block would have held nothing, so the book is
    // complete and must not be marked partial. Whether the queued Esc is used is not checked.
    refuseBuffers(1, 2);  // the block that would take a third record
    key(27);
    loadBook();
    EXPECT_EQ(addressBookState.book.count, 2);
    EXPECT_FALSE(addressBookState.book.partial);
}

TEST_F(BookTest, AFileOfMoreRecordsThanMemoryHoldsIsReadInPart) {
    std::vector<AddressRecord> records(kMaxLoadedRecords + 1, named("A"));
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // The first round writes exactly kMaxLoadedRecords records, the second one more. Both load
        // the same number, but only the second shows the message and is partial.
        writeBookFile(std::vector<AddressRecord>(records.begin(), records.end() - 1 + extra));
        if (extra) {
            action([] { EXPECT_EQ(boxLine2(), "memoria insufficiente..."); });
            key(27);
        }
        ASSERT_EQ(initBook(), 0);
        loadBook();
        expectScriptDone();
        EXPECT_EQ(addressBookState.book.count, kMaxLoadedRecords);
        EXPECT_EQ(addressBookState.book.partial, extra == 1);
    }
}

// What stands in the book file's place, when it is no file to read: the load and the save
// are each refused at once with the file named ("accesso negato"), never waiting for a
// pipe's writer or reading a device for ever; the save writes nothing there.
enum class Odd { directory, fifo, symlinkLoop, endlessDevice };

// Returns void because ASSERT_EQ leaves the function with a bare return; a failed mkfifo ends this
// helper, not the test that called it.
void putInBooksPlace(Odd what, const std::filesystem::path& book) {
    namespace fs = std::filesystem;
    switch (what) {
        case Odd::directory:
            fs::create_directory(book);
            break;
        case Odd::fifo:
            ASSERT_EQ(mkfifo(book.c_str(), 0600), 0);
            break;
        case Odd::symlinkLoop:
            // Two links that name each other, so that following either never arrives at a file.
            // The targets are bare names, resolved in the directory where the links stand.
            fs::create_symlink(book.filename().string() + ".loop", book);
            fs::create_symlink(book.filename(), book.string() + ".loop");
            break;
        case Odd::endlessDevice:
            // Reading /dev/zero never reaches an end, so a load that opened it and read to the end
            // would not return.
            fs::create_symlink("/dev/zero", book);
            break;
    }
}

TEST_F(BookTest, WhatIsNoRegularFileInTheBooksPlaceIsRefusedAtOnce) {
    namespace fs = std::filesystem;
    for (Odd what : {Odd::directory, Odd::fifo, Odd::symlinkLoop, Odd::endlessDevice}) {
        for (bool saving : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(what) << (saving ? " save" : " load"));
            // Clears what the previous round left. Removing a link removes the link itself and not
            // what it leads to, and removing a name that is absent is no error.
            fs::remove(dir / "ARKIV" / "120asd12.rub.loop");
            fs::remove(bookPath());
            putInBooksPlace(what, bookPath());
            // symlink_status does not follow links, so the type compared after the call is that of
            // the thing in the book's place. A save that renamed a new file over it would turn it
            // into a regular file.
            const auto type = fs::symlink_status(bookPath()).type();
            action([] {
                EXPECT_EQ(messageTitle(), "Errore software");
                EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
                EXPECT_EQ(boxLine3(), formatError("errore", kDosAccessDenied));
            });
            key(27);
            ASSERT_EQ(initBook(), 0);
            // The save runs on a book that was never loaded, so the refusal comes from the save's
            // own look at the disk.
            if (saving) {
                addAll({named("New")});
                saveBook();
            } else {
                loadBook();
                EXPECT_EQ(addressBookState.book.count, 0);
                EXPECT_TRUE(addressBookState.book.partial);
            }
            expectScriptDone();
            EXPECT_EQ(fs::symlink_status(bookPath()).type(), type);
            EXPECT_FALSE(freshFileLeftIn(dir / "ARKIV"));
            freeBook();
        }
    }
}

struct ReadFault {
    const char* what;
    FileFault fault;
    const char* title;  // of the dialog
    int answer;         // key that closes it: Enter (SI to a retry) or Esc
    int count;          // entries in the book afterwards
    bool partial;
};

// A read that fails is never the end of the file: the load says so (error 25, or the
// hardware question with its retry) and a book read in part is never saved over the file.
TEST_F(BookTest, AFailedReadIsReportedNeverTakenForTheEnd) {
    // The numbers after the errno are how many matching calls pass first, how many then fail and,
    // in the first case, the byte the fault stands on. Byte 3 * kRecordSize - 1 is the last of the
    // third record, so two records are kept. The medium error strikes once, so the retry reads all
    // three.
    const ReadFault faults[] = {
        {"refused on the last byte",
         {FileOp::read, "120asd12.rub", EACCES, 0, 1, 3 * kRecordSize - 1},
         "Errore software",
         27,
         2,
         true},
        {"bad handle on the second record",
         {FileOp::read, "120asd12.rub", EBADF, 1, 1},
         "Errore software",
         27,
         1,
         true},
        {"medium error, retried",
         {FileOp::read, "120asd12.rub", EIO, 1, 1},
         "Errore hardware",
         13,
         3,
         false},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        writeBookFile({named("A"), named("B"), named("C")});
        injectFileFault(f.fault);
        std::string title = f.title;
        action([title] {
            if (title == "Errore software") {
                EXPECT_EQ(messageTitle(), title);
                EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
                EXPECT_EQ(boxLine3(), formatError("errore", kDosReadError));
            } else {
                // A hardware error opens a question with a retry and not a plain message, so its
                // title is read with another helper.
                EXPECT_EQ(questionTitle(), title);
            }
        });
        key(f.answer);
        ASSERT_EQ(initBook(), 0);
        loadBook();
        expectScriptDone();
        EXPECT_EQ(addressBookState.book.count, f.count);
        EXPECT_EQ(addressBookState.book.partial, f.partial);
        // loaded keeps what was read from the file. After the retry it must hold 3 records and not
        // 4: the one read before the fault is not counted twice.
        EXPECT_EQ(static_cast<int>(addressBookState.book.loaded.size()), f.count);
        clearFileFaults();
        freeBook();
    }
}

TEST_F(BookTest, EveryRetryOfTheLoadNamesTheFileAgain) {
    writeBookFile({named("A")});
    // The faults are used up in order: the first open meets EIO, and the open of the retry meets
    // EACCES. The second dialog must again name the file, not only the error.
    injectFileFault({FileOp::open, "120asd12.rub", EIO, 0, 1});     // hardware: retry offered
    injectFileFault({FileOp::open, "120asd12.rub", EACCES, 0, 1});  // then refused
    action([] { EXPECT_EQ(questionTitle(), "Errore hardware"); });
    key(13);  // SI
    action([] {
        EXPECT_EQ(messageTitle(), "Errore software");
        EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
        EXPECT_EQ(boxLine3(), formatError("errore", 5));
    });
    key(27);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    expectScriptDone();
    EXPECT_EQ(addressBookState.book.count, 0);
    EXPECT_TRUE(addressBookState.book.partial);
}

TEST_F(BookTest, RetryAfterAHardwareErrorLoadsTheBook) {
    writeBookFile({named("A"), named("B")});
    injectFileFault({FileOp::open, "120asd12.rub", ENXIO, 0, 1});
    // ENXIO also leads to the dialog with a retry, and its second line names the drive. Enter
    // takes SI, and by then the single fault is spent.
    action([] { EXPECT_EQ(boxLine2(), "Drive C:"); });
    key(13);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    expectScriptDone();
    EXPECT_EQ(addressBookState.book.count, 2);
    EXPECT_FALSE(addressBookState.book.partial);
}

TEST_F(BookTest, InvalidDriveIsReportedAndLeavesTheBookEmpty) {
    writeBookFile({named("A")});
    // A free space of -1 stands for a drive that is not valid. The load reports error 15 and takes
    // no records although the file is there, and the book is marked partial.
    setFreeSpaceHook([] { return int64_t{-1}; });
    action([] { EXPECT_EQ(boxLine3(), formatError("errore", 15)); });
    key(27);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    expectScriptDone();
    EXPECT_EQ(addressBookState.book.count, 0);
    EXPECT_EQ(addressBookState.book.freeBytes, -1);
    EXPECT_TRUE(addressBookState.book.partial);
}

// ---- saving ----

TEST_F(BookTest, SaveWritesLoadedRecordsBackByteForByteIdentitiesIncluded) {
    uint8_t raw[kRecordSize];
    std::memset(raw, 0, sizeof raw);
    std::memcpy(raw + 63, "Alfa", 4);  // fields as another program wrote them: unpadded
    // The first and last byte of the link slot are set, so a save that cut the slot short, or gave
    // the record a new identity, would change the bytes.
    raw[343] = 0x12;
    raw[346] = 0x34;
    std::string first(reinterpret_cast<char*>(raw), kRecordSize);
    std::string second = bytesOf(named("Beta"));
    second[344] = 'z';
    writeRaw(first + second);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    ASSERT_EQ(addressBookState.book.count, 2);
    // Nothing was edited, so the file may differ from the one loaded only in the order of its
    // records, which the load sorted.
    saveBook();
    // Blanks sort before letters: the padded record comes first.
    EXPECT_EQ(fileBytes(), second + first);
    EXPECT_FALSE(freshFileLeftIn(dir / "ARKIV"));
}

// An entry of a book written without identities is named at the load as every reader
// names it, keeps that through an edit that re-sorts it and a save; a new one gets its own.
TEST_F(BookTest, EntriesKeepTheirIdentityThroughEditSortAndSave) {
    writeBookFile({named("Bruni"), named("Amati"), named("Bruni")});
    std::vector<AddressRecord> asRead = {named("Bruni"), named("Amati"), named("Bruni")};
    // Names a copy of the records in file order, as the load should. The ids expected below come
    // from here, so the test relies on equal input giving equal identities.
    giveIdentities(asRead);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    ASSERT_EQ(addressBookState.book.count, 3);
    // Only the text changes; the id in the link slot must go with the record and be found under
    // "Zeta" in the saved file.
    setField(recordAt(1), surname, "Zeta");  // Amati, changed in place
    RecordBlock b = allocateRecord();
    *b.record = named("Corsi");
    addRecord(std::move(b));
    addressBookState.book.modified = true;
    saveBook();
    // Collects the ids under each surname, since the place of a record in the saved file is not
    // what is tested here.
    std::map<std::string, std::vector<uint32_t>> ids;
    const std::string bytes = fileBytes();
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
        AddressRecord r;
        decodeRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), r);
        ids[fieldOf(r, surname)].push_back(entryId(r));
    }
    ASSERT_EQ(ids["Zeta"].size(), 1u);
    EXPECT_EQ(ids["Zeta"][0], entryId(asRead[1]));
    ASSERT_EQ(ids["Bruni"].size(), 2u);  // equal text, two identities
    EXPECT_NE(ids["Bruni"][0], ids["Bruni"][1]);
    // The two Bruni entries have equal text and the load may turn their order round, so each id
    // has only to be one of the two expected.
    for (uint32_t id : ids["Bruni"])
        EXPECT_TRUE(id == entryId(asRead[0]) || id == entryId(asRead[2]));
    ASSERT_EQ(ids["Corsi"].size(), 1u);
    EXPECT_NE(ids["Corsi"][0], 0u);
}

TEST_F(BookTest, SavedFileHoldsTheBookInItsOrder) {
    ASSERT_EQ(initBook(), 0);
    addAll({named("B"), named("A")});
    // addRecord puts C in its place by key, behind the A and B that addAll left in front.
    RecordBlock b = allocateRecord();
    *b.record = named("C");
    addRecord(std::move(b));
    saveBook();
    EXPECT_EQ(fileBytes().size(), 3 * kRecordSize);
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"A", "B", "C"}));
    // Compares the second record without its link slot, because the save may have given it an
    // identity that the record built here lacks.
    EXPECT_EQ(fileBytes().substr(kRecordSize, kLinkOffset), textBytesOf(named("B")));
}

struct SaveFault {
    const char* what;
    FileOp op;
    int hostErrno;
    int number;  // the error shown
    // The rename goes through a hook and not through the injected file operations, so this case
    // sets failRename and its op and errno are not used.
    bool renameFails = false;
};

// Stands in for the rename and fails as the real call does, with -1 and errno set, from which the
// error shown is derived.
int failRename(const char*, const char*) {
    errno = EACCES;
    return -1;
}

TEST_F(BookTest, AFailedSaveLeavesTheOldFileAsItWas) {
    // A full disk may come to light only at the flush, the sync or the close, so each is a case of
    // its own. Failures from the write on show the write error, even for EACCES; a refused open or
    // rename shows access denied.
    const SaveFault faults[] = {
        {"write", FileOp::write, ENOSPC, kDosWriteError},
        {"write refused", FileOp::write, EACCES, kDosWriteError},
        {"flush", FileOp::flush, ENOSPC, kDosWriteError},
        {"sync", FileOp::sync, ENOSPC, kDosWriteError},
        {"close", FileOp::close, ENOSPC, kDosWriteError},
        {"open", FileOp::open, EACCES, kDosAccessDenied},
        {"rename", FileOp::open, 0, kDosAccessDenied, true},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        writeBookFile({named("Old1"), named("Old2")});
        const std::string before = fileBytes();
        ASSERT_EQ(initBook(), 0);
        loadBook();
        addAll({named("New")});
        if (f.renameFails)
            setReplaceFileHook(failRename);
        else
            injectFileFault({f.op, "120asd12.new", f.hostErrno, 0, 1});
        int number = f.number;
        action([number] {
            EXPECT_EQ(messageTitle(), "Errore software");
            EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
            EXPECT_EQ(boxLine3(), formatError("errore", number));
        });
        key(27);
        saveBook();
        expectScriptDone();
        // The new content goes to a file of its own that replaces the book only at the end, so a
        // failure at any of these steps leaves the old bytes, and the unfinished file is removed.
        EXPECT_EQ(fileBytes(), before);
        EXPECT_FALSE(freshFileLeftIn(dir / "ARKIV"));
        setReplaceFileHook(nullptr);
        clearFileFaults();
        freeBook();
    }
}

TEST_F(BookTest, AHardwareErrorWhileSavingOffersARetryThatSaves) {
    writeBookFile({named("Old")});
    ASSERT_EQ(initBook(), 0);
    loadBook();
    addAll({named("New")});
    injectFileFault({FileOp::write, "120asd12.new", EIO, 0, 1});
    action([this] {
        EXPECT_EQ(questionTitle(), "Errore hardware");
        // Checked while the question is still open: the failed attempt has not touched the book.
        // Only the retry, with the fault spent, writes New.
        EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Old"}));
    });
    key(13);  // SI
    saveBook();
    expectScriptDone();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"New", "Old"}));
}

// Another program holds ARKIV past the wait: nothing is written, the dialog says why, and
// SI (the other program having let go meanwhile) saves the visit.
TEST_F(BookTest, ABookHeldPastTheWaitWritesNothingAndOffersARetry) {
    // Shortens the wait so that the test is quick. The setting is not part of the fixture, so the
    // default is put back at the end.
    setStoreLockWaitMs(50);
    writeBookFile({named("Old")});
    // NO comes first because it leaves the file with Old alone, which the SI round then starts
    // from.
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "SI" : "NO");
        ASSERT_EQ(initBook(), 0);
        loadBook();
        addAll({named("New")});
        LockHolder other(dir / "ARKIV", false);
        ASSERT_TRUE(other.held());
        action([&] {
            EXPECT_EQ(questionTitle(), "Attenzione!");
            EXPECT_EQ(boxLine2(), "ARKIV è in uso da un altro");
            EXPECT_EQ(boxLine3(), "programma. Riprovo?");
            EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Old"}));
            // Letting go inside the dialog, before the queued Enter is read, means that the retry
            // finds the directory free.
            if (retry) other.letGo();
        });
        if (retry)
            key(13);  // SI
        else
            headless::keys({1077, 13});  // right, Enter: NO
        saveBook();
        expectScriptDone();
        freeBook();
    }
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"New", "Old"}));
    setStoreLockWaitMs(kDefaultStoreLockWaitMs);
}

// The rename is on the device only once the directory is: a failed sync of ARKIV is a
// failed save, taken back (the old book in its place again), and its retry adds the
// visit's entries once.
TEST_F(BookTest, AFailedSyncOfTheDirectoryIsAFailedSaveAndItsRetryAddsNothingTwice) {
    writeBookFile({named("Old")});
    ASSERT_EQ(initBook(), 0);
    loadBook();
    addAll({named("New")});
    injectFileFault({FileOp::sync, "arkiv", EIO, 1, 1});  // the new file's own sync passes
    action([this] {
        EXPECT_EQ(questionTitle(), "Errore hardware");
        // When the question appears the rename has already been undone, so the file holds Old
        // alone and no new file is left beside it.
        EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"Old"}));
        EXPECT_FALSE(freshFileLeftIn(dir / "ARKIV"));
    });
    key(13);  // SI
    saveBook();
    expectScriptDone();
    // A retry that took its own first attempt for another program's entries would leave New in the
    // file twice.
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"New", "Old"}));

    // The same sync fails for want of space: a plain message with the write error, and no offer to
    // retry.
    injectFileFault({FileOp::sync, "arkiv", ENOSPC, 1, 1});
    action([] {
        EXPECT_EQ(messageTitle(), "Errore software");
        EXPECT_EQ(boxLine3(), formatError("errore", kDosWriteError));
    });
    key(27);
    saveBook();
    expectScriptDone();
}

TEST_F(BookTest, DecliningTheRetryKeepsTheOldFile) {
    writeBookFile({named("Old")});
    const std::string before = fileBytes();
    ASSERT_EQ(initBook(), 0);
    loadBook();
    // The book in memory is now empty, so a save that went through would show at once as an empty
    // file.
    removeRecord(1);
    injectFileFault({FileOp::open, "120ASD12.TMP", EROFS, 0, 1});  // the probe finds it
    action([] {
        EXPECT_EQ(questionTitle(), "Errore hardware");
        EXPECT_EQ(trimmed(textAt(25, 12, 32)), "protetto da scrittura. Riprovo?");
    });
    headless::keys({1077, 13});  // NO
    saveBook();
    expectScriptDone();
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(BookTest, EveryRetryOfTheSaveNamesTheFileAgain) {
    writeBookFile({named("Old")});
    const std::string before = fileBytes();
    ASSERT_EQ(initBook(), 0);
    loadBook();
    addAll({named("New")});
    // The first open of the new file is not ready and offers the retry, the second is refused and
    // ends it. Both dialogs belong to one saveBook call.
    injectFileFault({FileOp::open, "120asd12.new", ENXIO, 0, 1});   // not ready: retry
    injectFileFault({FileOp::open, "120asd12.new", EACCES, 0, 1});  // then refused
    action([] { EXPECT_EQ(questionTitle(), "Errore hardware"); });
    key(13);  // SI
    action([] {
        EXPECT_EQ(messageTitle(), "Errore software");
        EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
    });
    key(27);
    saveBook();
    expectScriptDone();
    EXPECT_EQ(fileBytes(), before);
}

// A book file that is a link keeps being one: the book is saved where it leads.
TEST_F(BookTest, SavingThroughALinkKeepsTheLink) {
    std::filesystem::create_directory(dir / "elsewhere");
    const auto real = dir / "elsewhere" / "book.rub";
    // The link is made before its target exists; writeBookFile then writes through it and creates
    // book.rub in the other directory.
    std::filesystem::create_symlink(real, bookPath());
    writeBookFile({named("Old")});
    ASSERT_EQ(initBook(), 0);
    loadBook();
    addAll({named("New")});
    saveBook();
    // A rename onto the link's own path would put a regular file there, so the save has to replace
    // the file the link leads to. No new file may be left in either directory.
    EXPECT_TRUE(std::filesystem::is_symlink(bookPath()));
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"New", "Old"}));
    EXPECT_FALSE(freshFileLeftIn(dir / "elsewhere"));
    EXPECT_FALSE(freshFileLeftIn(dir / "ARKIV"));
}

// A link to a device in the book's place is no book: the save reads it first, refuses it
// and writes nothing there.
TEST_F(BookTest, SavingOverADeviceIsRefused) {
    // Writes to /dev/full fail for want of space. The access error expected below, and not a write
    // error, shows that the save stopped before writing.
    std::filesystem::create_symlink("/dev/full", bookPath());
    ASSERT_EQ(initBook(), 0);
    addAll({named("New")});
    action([] {
        EXPECT_EQ(messageTitle(), "Errore software");
        EXPECT_EQ(boxLine2(), "arkiv\\120asd12.rub");
        EXPECT_EQ(boxLine3(), formatError("errore", kDosAccessDenied));
    });
    key(27);
    saveBook();
    expectScriptDone();
    EXPECT_EQ(std::filesystem::read_symlink(bookPath()), "/dev/full");
}

// The saved book replaces the old file with its permissions, a private book stays private.
TEST_F(BookTest, TheSavedBookKeepsThePermissionsOfTheOldFile) {
    namespace fs = std::filesystem;
    writeBookFile({named("Old")});
    // Read and write for the owner alone. The save puts a newly created file in the book's place,
    // which would have default permissions if the old ones were not carried over.
    fs::permissions(bookPath(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(initBook(), 0);
    loadBook();
    addAll({named("New")});
    saveBook();
    EXPECT_EQ(fileSurnames(), (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(fs::status(bookPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(BookTest, SavingAnEmptyBookLeavesAnEmptyFile) {
    writeBookFile({named("Old")});
    ASSERT_EQ(initBook(), 0);
    loadBook();
    // Removes the only entry. The save must still replace the file with one of no bytes, neither
    // deleting it nor leaving the old record in it.
    removeRecord(1);
    saveBook();
    EXPECT_TRUE(std::filesystem::exists(bookPath()));
    EXPECT_EQ(fileBytes().size(), 0u);
}

}  // namespace
