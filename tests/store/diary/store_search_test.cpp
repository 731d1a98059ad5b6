/*
 * Runs searchStore on small stores written for each test and checks what it leaves in a
 * StoreSearch: the hits, the number of pages looked at, or the file and DOS error of a failure. A
 * hit holds a date, a place in the page and an offset in the archive but not the text, which
 * readHitRow fetches afterwards. The two treat the store's lock differently: the search waits for
 * a writer, the row read does not. A callback gets the progress and can end the search early.
 */
#include "store/diary/store_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "store/store_lock.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/lock_holder.h"

namespace {

class StoreSearchTest : public TempDirTest {};

std::vector<uint8_t> pageSaying(int row, int column, std::string_view text) {
    return TestPage().put(row, column, text).bytes;
}

// Keeps the order of the hits, so one comparison checks both dates and sorting. Each date is
// followed by a space, the last one too, and the expected text has to end with one.
std::string dates(const StoreSearch& s) {
    std::string out;
    for (const PageHit& h : s.hits) {
        char text[24];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d ", h.day, h.month, h.year);
        out += text;
    }
    return out;
}

TEST_F(StoreSearchTest, FindsMatchingPagesNewestFirstWithTheirRow) {
    std::vector<uint8_t> cut = pageSaying(0, 0, "treno per Roma");
    cut.resize(40);  // the last record, cut short: "treno per " is still there
    writeTestStore(dir, {
                            {"10031997.dat", pageSaying(3, 5, "Treno delle 8")},
                            {"02011997.dat", pageSaying(0, 0, "nessun viaggio")},
                            {"05091997.dat", pageSaying(19, 60, "perso il TRÉNO"_cp)},
                            {"10031997.dat", pageSaying(0, 0, "treno: copia vecchia")},
                            {"31021997.dat", pageSaying(0, 0, "treno di un giorno finto")},
                            {"xx031997.dat", pageSaying(0, 0, "treno senza data")},
                            {"01011998.DAT", pageSaying(0, 0, "treno sotto un altro nome")},
                            {"29022000.dat", TestPage().bytes},
                            {"29021900.dat", pageSaying(0, 0, "treno: il calendario ha il 29")},
                            {"07071996.dat", cut},
                        });
    StoreSearch s;
    // The query ignores case and accents, so "treno" finds both "Treno" and "TRÉNO".
    ASSERT_EQ(searchStore("ARKIV", makePageQuery("treno"), s), SearchResult::done);
    // The first line of a key is the page; keys of no real day name nothing.
    EXPECT_EQ(dates(s), "05/09/1997 10/03/1997 07/07/1996 29/02/1900 ");
    ASSERT_EQ(s.hits.size(), 4u);
    EXPECT_EQ(s.hits[0].match.row, 19);
    // The text starts at column 60 and "perso il " takes nine, so the match begins at 69. The end
    // is one past the last letter: 69 + 5 = 74.
    EXPECT_EQ(s.hits[0].match.first, 69);
    EXPECT_EQ(s.hits[0].match.end, 74);
    EXPECT_EQ(s.hits[0].offset, 2 * kPageRecordBytes);
    RowText row;
    ASSERT_EQ(readHitRow("ARKIV", s.hits[1], row), 0);
    // The row comes back from column 0, so the five blanks before the text are part of it.
    EXPECT_EQ(std::string(row.begin(), row.begin() + 18), "     Treno delle 8");
    EXPECT_EQ(s.hits[1].offset, 0);
    EXPECT_EQ(s.hits[2].match.row, 0);
    // The repeated key, 31 February, the key without a day and the upper-case name are not
    // counted. The blank page of 29/02/2000 is, although it gives no hit.
    EXPECT_EQ(s.pages, 6);  // the ten lines name six pages
}

// A hit's row is read when it is shown, as the page stands then, and another program
// holding the store's lock (one stopped in a save) does not hold the showing up.
TEST_F(StoreSearchTest, AHitsRowIsReadWhenShownWhoeverHoldsTheLock) {
    writeTestStore(dir, {{"10031997.dat", pageSaying(2, 4, "treno")}});
    StoreSearch s;
    ASSERT_EQ(searchStore("ARKIV", makePageQuery("treno"), s), SearchResult::done);
    ASSERT_EQ(s.hits.size(), 1u);
    // Same offset and row, other text: the hit found before this rewrite has to show the new
    // words.
    writeTestStore(dir, {{"10031997.dat", pageSaying(2, 0, "treno rapido")}});
    // The wait is set well above the two seconds allowed below, so a row read that waited for the
    // lock could not pass by being quick.
    setStoreLockWaitMs(5000);
    LockHolder other(dir / "ARKIV", true);
    ASSERT_TRUE(other.held());
    const auto start = std::chrono::steady_clock::now();
    RowText row;
    ASSERT_EQ(readHitRow("ARKIV", s.hits[0], row), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::string(row.begin(), row.begin() + 12), "treno rapido");
    // The wait is a setting of the whole process, so later tests need the default back.
    setStoreLockWaitMs(kDefaultStoreLockWaitMs);
}

TEST_F(StoreSearchTest, MissingStoreIsEmptyButAMissingArchiveFails) {
    StoreSearch s;
    // With no store written yet there is simply nothing to find, which counts as a finished
    // search.
    EXPECT_EQ(searchStore("ARKIV", makePageQuery("x"), s), SearchResult::done);
    EXPECT_TRUE(s.hits.empty());

    // Here the index names a page but its archive is absent. That is a failure and not an empty
    // result, and the file is reported with a DOS backslash.
    writeTestStore(dir, {{"10031997.dat", pageSaying(0, 0, "x")}}, true);
    EXPECT_EQ(searchStore("ARKIV", makePageQuery("x"), s), SearchResult::failed);
    EXPECT_EQ(s.failedFile, "ARKIV\\120ASD12.DAT");
    EXPECT_EQ(s.dosError, kDosFileNotFound);
}

TEST_F(StoreSearchTest, AFailingReadIsReportedWithTheFile) {
    writeTestStore(dir, {{"10031997.dat", pageSaying(0, 0, "x")}});
    injectFileFault({FileOp::read, "120ASD12.DAT", EIO});
    StoreSearch s;
    EXPECT_EQ(searchStore("ARKIV", makePageQuery("x"), s), SearchResult::failed);
    // Cleared before the results are checked, so the fault cannot reach another test.
    clearFileFaults();
    EXPECT_EQ(s.failedFile, "ARKIV\\120ASD12.DAT");
    EXPECT_NE(s.dosError, 0);
}

// A store larger than one block: progress after each block, and a stop keeps what the
// blocks read so far found.
TEST_F(StoreSearchTest, ReportsProgressByBlocksAndStopsWhenAsked) {
    std::vector<StoreLine> lines;
    const int pages = 2 * kSearchBlockPages + 10;
    for (int i = 0; i < pages; ++i) {
        // Days stop at 28 so that each date is real in any month, and no date repeats, so no page
        // is dropped as a second copy. For example i = 30 gives 03/02/1900, and i = 336 starts
        // 1901.
        int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 1900 + i / (28 * 12);
        lines.push_back({pageKey(day, month, year), pageSaying(i % 20, 0, "conto")});
    }
    writeTestStore(dir, lines);

    std::vector<std::pair<int64_t, int64_t>> steps;
    StoreSearch s;
    ASSERT_EQ(searchStore("ARKIV", makePageQuery("CONTO"), s,
                          [&](int64_t done, int64_t total) {
                              steps.emplace_back(done, total);
                              return true;
                          }),
              SearchResult::done);
    EXPECT_EQ(s.hits.size(), static_cast<std::size_t>(pages));
    // The last ten pages fill no block and bring no report of their own, so the final step stays
    // below the total.
    const std::vector<std::pair<int64_t, int64_t>> expected = {{kSearchBlockPages, pages},
                                                               {2 * kSearchBlockPages, pages}};
    EXPECT_EQ(steps, expected);
    // As numbers, 03/02/1900 is 19000203, so a greater number is a later day. The strict
    // comparison also rules out a date listed twice.
    for (std::size_t i = 1; i < s.hits.size(); ++i)
        EXPECT_GT(s.hits[i - 1].year * 10000 + s.hits[i - 1].month * 100 + s.hits[i - 1].day,
                  s.hits[i].year * 10000 + s.hits[i].month * 100 + s.hits[i].day);

    // s still holds the full result of the search before. The counts below show that a new search
    // starts from empty and, with the callback refusing after the first block, reads no second
    // one. Every page matches, so hits and pages are equal.
    ASSERT_EQ(
        searchStore("ARKIV", makePageQuery("conto"), s, [](int64_t, int64_t) { return false; }),
        SearchResult::stopped);
    EXPECT_EQ(s.hits.size(), static_cast<std::size_t>(kSearchBlockPages));
    EXPECT_EQ(s.pages, kSearchBlockPages);
}

// A writer holding the store's lock is waited for: the search never reads a page that is
// being written. (Under load the search may start late; it can never end early.)
TEST_F(StoreSearchTest, WaitsForAWriterHoldingTheLock) {
    writeTestStore(dir, {{"10031997.dat", pageSaying(0, 0, "prima")}});
    DirLock writer;
    ASSERT_EQ(writer.lock("ARKIV", true), 0);
    // Atomic because both threads use it while the search runs; s is not, and is read only after
    // the join.
    std::atomic<bool> ended{false};
    StoreSearch s;
    std::thread search([&] {
        searchStore("ARKIV", makePageQuery("prima"), s);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which ends the whole program.
    EXPECT_FALSE(ended);
    writer.unlock();
    search.join();
    EXPECT_EQ(s.hits.size(), 1u);
}

}  // namespace
