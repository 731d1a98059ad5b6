/*
 * Checks how address entries get and keep their identity numbers. Small books built in memory go
 * through giveIdentities, which changes them in place, and entryId reads the numbers back. The UID
 * tests then turn numbers into text and back. Throughout, 0 means that an entry has no number.
 */
#include "store/book/entry_identity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// With id 0 the entry counts as unnumbered, so two calls with one surname and 0 give two entries
// alike in every field.
AddressRecord named(const std::string& surname, uint32_t id) {
    AddressRecord r = blankRecord();
    setField(r, field::surname, surname);
    setEntryId(r, id);
    return r;
}

std::vector<uint32_t> ids(const std::vector<AddressRecord>& book) {
    std::vector<uint32_t> out;
    for (const auto& r : book) out.push_back(entryId(r));
    return out;
}

TEST(EntryIdentity, TheSlotHoldsTheNumberLittleEndian) {
    AddressRecord r = blankRecord();
    setEntryId(r, 0x12345678);
    EXPECT_EQ(r.next, (std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(entryId(r), 0x12345678u);
    EXPECT_EQ(entryUid(r), "12345678-rubrica@velmora");
}

// Numbers that are there stay; an entry without one, or with the number of an earlier
// one, takes one from its text; the result is the same every time the file is read.
TEST(EntryIdentity, EveryEntryGetsANumberOfItsOwn) {
    // A book of one shows which number the text of Rossi yields when nothing competes for it; the
    // cases below expect that number or occupy it on purpose.
    std::vector<AddressRecord> plain = {named("Rossi", 0)};
    giveIdentities(plain);
    const uint32_t rossi = entryId(plain[0]);
    ASSERT_NE(rossi, 0u);
    struct Case {
        const char* what;
        std::vector<AddressRecord> book;
        std::vector<uint32_t> want;  // 0: any new number
    };
    // In the fourth case B already holds the number Rossi's text would yield, so Rossi, though
    // first, must get another.
    const std::vector<Case> cases = {
        {"kept", {named("A", 7), named("B", 9)}, {7, 9}},
        {"from the text", {named("Rossi", 0), named("B", 9)}, {rossi, 9}},
        {"a second of one number", {named("A", 7), named("B", 7)}, {7, 0}},
        {"a number taken later stays with its entry",
         {named("Rossi", 0), named("B", rossi)},
         {0, rossi}},
        {"two alike without", {named("Rossi", 0), named("Rossi", 0)}, {rossi, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AddressRecord> book = c.book, again = c.book;
        giveIdentities(book);
        giveIdentities(again);
        EXPECT_EQ(ids(book), ids(again));
        std::set<uint32_t> seen;
        for (std::size_t i = 0; i < book.size(); ++i) {
            EXPECT_NE(entryId(book[i]), 0u);
            // insert reports false for a number already seen, so a duplicate within the book fails
            // here.
            EXPECT_TRUE(seen.insert(entryId(book[i])).second);
            if (c.want[i]) {
                EXPECT_EQ(entryId(book[i]), c.want[i]);
            }
        }
        // A second pass over a numbered book must change nothing.
        std::vector<AddressRecord> twice = book;
        giveIdentities(twice);
        EXPECT_EQ(ids(twice), ids(book));
    }
}

TEST(EntryIdentity, AUidNamesTheSameNumberEveryTime) {
    EXPECT_EQ(idOfUid("0000002a-rubrica@velmora"), 0x2au);
    EXPECT_EQ(idOfUid("DEADBEEF-rubrica@velmora"), 0xdeadbeefu);
    EXPECT_EQ(idOfUid(entryUid(0x00c0ffee)), 0x00c0ffeeu);
    // Another program's UID, or one of ours that is not well formed: a number of its own.
    for (const char* uid : {"4f1e-22@phone", "00000000-rubrica@velmora", "xyz-rubrica@velmora"}) {
        SCOPED_TRACE(uid);
        // Eight zeros would read as 0, the mark of no number, so that UID needs another value.
        EXPECT_NE(idOfUid(uid), 0u);
        EXPECT_EQ(idOfUid(uid), idOfUid(std::string(uid)));
    }
    EXPECT_NE(idOfUid("a@phone"), idOfUid("b@phone"));
}

}  // namespace
