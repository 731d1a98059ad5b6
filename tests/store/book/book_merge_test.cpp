/*
 * Checks how the changes of one visit are merged into a book that may have changed on disk
 * meanwhile. mergeVisit gets the book as loaded, as the visit left it and as the disk holds it
 * now; what differs between the first two is applied to the third. Entries are compared whole, so
 * a changed entry is one removal and one addition. The small helpers turn short names into books
 * and back, which lets the tables state each case as text.
 */
#include "store/book/book_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/addressbook/book_fixture.h"

namespace {

using Book = std::vector<AddressRecord>;

// A book of entries by surname; "Name/first" also sets the first name (a changed entry).
Book book(std::initializer_list<const char*> names) {
    Book out;
    for (std::string n : names) {
        auto slash = n.find('/');
        if (slash == std::string::npos)
            out.push_back(named(n));
        else
            out.push_back(entry({{surname, n.substr(0, slash)}, {firstName, n.substr(slash + 1)}}));
    }
    return out;
}

// The reverse of book, in the order of the entries, so a wrong sort order fails as well as a wrong
// entry.
std::vector<std::string> names(const Book& b) {
    std::vector<std::string> out;
    for (const auto& r : b) {
        std::string n = fieldOf(r, surname);
        if (std::string f = fieldOf(r, firstName); !f.empty()) n += "/" + f;
        out.push_back(n);
    }
    return out;
}

// removed counts the entries the visit dropped, and alreadyGone those among them that the disk no
// longer had. In "deleted by both" B counts in both, so the two are 1 and 1.
struct MergeCase {
    const char* what;
    Book loaded, final, disk;
    std::vector<std::string> merged;
    int added, removed, alreadyGone;
};

TEST(MergeVisit, AppliesTheVisitsOwnChangesToTheDiskBook) {
    // When both sides change X, the visit removes X and adds X/mine; the disk has no X left, so
    // alreadyGone is 1, and X/theirs stays as an entry the visit knew nothing of. Equal entries
    // are counted one by one: dropping one of two A's takes one A from the disk. Entries the visit
    // left alone are not put back if the disk lost them, so an emptied disk book gets only C.
    const MergeCase cases[] = {
        {"alone on the book", book({"A"}), book({"A", "B"}), book({"A"}), {"A", "B"}, 1, 0, 0},
        {"both added",
         book({"M"}),
         book({"M", "Prima"}),
         book({"M", "Seconda"}),
         {"M", "Prima", "Seconda"},
         1,
         0,
         0},
        {"deleted while the other added",
         book({"A", "B"}),
         book({"A"}),
         book({"A", "B", "C"}),
         {"A", "C"},
         0,
         1,
         0},
        {"deleted by both", book({"A", "B"}), book({"A"}), book({"A"}), {"A"}, 0, 1, 1},
        {"changed by both: both forms kept",
         book({"X"}),
         book({"X/mine"}),
         book({"X/theirs"}),
         {"X/mine", "X/theirs"},
         1,
         1,
         1},
        {"changed here, deleted there",
         book({"X", "Y"}),
         book({"X/mine", "Y"}),
         book({"Y"}),
         {"X/mine", "Y"},
         1,
         1,
         1},
        {"deleted here, changed there",
         book({"X", "Y"}),
         book({"Y"}),
         book({"X/theirs", "Y"}),
         {"X/theirs", "Y"},
         0,
         1,
         1},
        {"each changed another entry",
         book({"X", "Y"}),
         book({"X/mine", "Y"}),
         book({"X", "Y/theirs"}),
         {"X/mine", "Y/theirs"},
         1,
         1,
         0},
        {"one of two equal entries deleted",
         book({"A", "A"}),
         book({"A"}),
         book({"A", "A", "B"}),
         {"A", "B"},
         0,
         1,
         0},
        {"the same entry added by both", book({}), book({"A"}), book({"A"}), {"A", "A"}, 1, 0, 0},
        {"the file removed meanwhile",
         book({"A", "B"}),
         book({"A", "B", "C"}),
         book({}),
         {"C"},
         1,
         0,
         0},
        {"case makes another entry",
         book({"rossi"}),
         book({}),
         book({"ROSSI", "rossi"}),
         {"ROSSI"},
         0,
         1,
         0},
        {"nothing changed here", book({"A"}), book({"A"}), book({"B", "A"}), {"A", "B"}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeCounts counts;
        Book merged = mergeVisit(c.loaded, c.final, c.disk, &counts);
        EXPECT_EQ(names(merged), c.merged);
        EXPECT_EQ(counts.added, c.added);
        EXPECT_EQ(counts.removed, c.removed);
        EXPECT_EQ(counts.alreadyGone, c.alreadyGone);
    }
}

// The link slot holds the entry's identity: the same text under another identity is
// another entry, and the merged book keeps every identity as it came.
TEST(MergeVisit, IdentitiesAreOfTheEntryAndReachTheResult) {
    Book loaded = book({"A", "B"}), final = book({"A", "B"}), disk = book({"A", "B"});
    // B carries the same identity in all three books, so it counts as unchanged.
    loaded[1].next = final[1].next = disk[1].next = {5, 6, 7, 8};
    // The text is still A, but the new identity makes it one entry removed and another added.
    final[0].next = {9, 9, 9, 9};  // A renamed: no longer the A that was loaded
    MergeCounts counts;
    Book merged = mergeVisit(loaded, final, disk, &counts);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.removed, 1);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].next, (std::array<uint8_t, 4>{9, 9, 9, 9}));
    EXPECT_EQ(merged[1].next, (std::array<uint8_t, 4>{5, 6, 7, 8}));
    EXPECT_TRUE(sameEntries(loaded, disk));
    // Both books show the same names, so it is the identity alone that makes them differ.
    EXPECT_FALSE(sameEntries(final, disk));
}

TEST(MergeVisit, TheResultIsSortedAndKeepsEqualKeysStable) {
    // Keys equal by the folded order (rossi, ROSSI) but different entries: the disk's
    // come first in their order, then the visit's.
    Book disk = book({"Z", "rossi", "B"});
    // With nothing loaded, every entry of the visit counts as added.
    Book merged = mergeVisit({}, book({"ROSSI", "A"}), disk);
    EXPECT_EQ(names(merged), (std::vector<std::string>{"A", "B", "rossi", "ROSSI", "Z"}));
}

TEST(SameEntries, IgnoresOrderButNotMultiplicity) {
    EXPECT_TRUE(sameEntries(book({"A", "B"}), book({"B", "A"})));
    EXPECT_TRUE(sameEntries(book({}), book({})));
    EXPECT_FALSE(sameEntries(book({"A", "A"}), book({"A"})));
    // Both books have three entries and the same two names, so comparing sizes and names alone
    // would call them equal; the number of each entry has to match.
    EXPECT_FALSE(sameEntries(book({"A", "A", "B"}), book({"A", "B", "B"})));
    // Case matters here, although the sort order treats these two as equal.
    EXPECT_FALSE(sameEntries(book({"rossi"}), book({"ROSSI"})));
}

}  // namespace
