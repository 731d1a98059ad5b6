// The scans behind the month view: which days of the index get a mark.
#include "store/diary/month_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "tests/diary/monthview/store_fixture.h"
#include "tests/support/screen_test.h"

namespace {

// Checks the two scans that decide which days of a month are marked. findMonthPages reads the
// index and marks each day that has a line for the month, noting where its record lies;
// dropBlankPages then reads those records from the archive and takes the mark off blank ones. Both
// work on the shared dayMarks, which each test resets before scanning. Failures come back as -1
// with the details in the global errorState, so the fixture clears it and the critical error hook
// around every test.
class MonthScanTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
    }
    void TearDown() override {
        setCriticalErrorHook(nullptr);
        clearErrorState();
        ScreenTest::TearDown();
    }
};

DayMarks dayMarks;

// Entry d of dayMarks stands for day d + 1, so the set holds calendar days: a mark in entry 2
// comes out as 3.
std::set<int> markedDays() {
    std::set<int> days;
    for (std::size_t d = 0; d < dayMarks.size(); ++d)
        if (dayMarks[d].marked) days.insert(static_cast<int>(d) + 1);
    return days;
}

struct ScanCase {
    const char* name;
    int month;  // 0-11
    int year;
    int monthLength;
    std::vector<StoredPage> pages;
    std::set<int> marked;
};
// gtest finds this overload by the argument's type and prints the case name in a failure, not the
// raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

const Record kText = pageWithChar(0, 'x');

// A record is 3200 bytes, two per cell, so cell 1599 is the last one. In the bad digits case the
// blank page of the 3rd is the fifth line, at 4 * 3200 = 12800; were the four lines before it not
// counted, its offset would be 0, a page with text, and the 3rd would be marked.
const std::vector<ScanCase> kScanCases = {
    {"BlankRecordUnmarked",
     8,
     1997,
     30,
     {{"03091997.dat", kText}, {"15091997.dat", blankPage()}},
     {3}},
    {"OneOtherCharacterMarks", 8, 1997, 30, {{"20091997.dat", pageWithChar(1599, '.')}}, {20}},
    {"SpaceInAnotherColourMarks", 8, 1997, 30, {{"21091997.dat", pageWithAttr(800, 0x1E)}}, {21}},
    {"OtherMonthsYearsAndShapesIgnored",
     8,
     1997,
     30,
     {{"12081997.dat", kText},
      {"12091998.dat", kText},
      {"12091997.DAT", kText},
      {"1209199.dat", kText},
      {"12091997.dat ", kText},
      {"112091997.dat", kText}},
     {}},
    // Lines with bad day digits are skipped but still counted, so the records after
    // them are read at the right offsets.
    {"BadDayDigitsIgnoredLinesStillCounted",
     8,
     1997,
     30,
     {{"99091997.dat", kText},
      {"00091997.dat", kText},
      {"31091997.dat", kText},
      {"a3091997.dat", kText},
      {"03091997.dat", blankPage()},
      {"04091997.dat", kText}},
     {4}},
    {"DayPastShortMonthIgnored",
     1,
     1997,
     28,
     {{"29021997.dat", kText}, {"28021997.dat", kText}},
     {28}},
    {"LeapDayMarked", 1, 1996, 29, {{"29021996.dat", kText}}, {29}},
    {"RecordCutShortKeepsMark",
     8,
     1997,
     30,
     {{"01091997.dat", blankPage()}, {"05091997.dat", cutShort(blankPage(), 3000)}},
     {5}},
    {"IndexLineWithoutRecordKeepsMark",
     8,
     1997,
     30,
     {{"01091997.dat", blankPage()}, {"02091997.dat", {}}},
     {2}},
};

class MonthScanCases : public MonthScanTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(MonthScanCases, MarksTheDaysWithContent) {
    const ScanCase& c = GetParam();
    writeStore(c.pages);
    resetDayMarks(dayMarks, c.monthLength);
    ASSERT_EQ(findMonthPages(dayMarks, c.month, c.year), 0);
    ASSERT_EQ(dropBlankPages(dayMarks), 0);
    EXPECT_EQ(markedDays(), c.marked);
    // The last day of the month keeps its lastDay flag through both scans, whether or not it has a
    // page.
    EXPECT_EQ(dayMarks[static_cast<std::size_t>(c.monthLength - 1)].lastDay, 1);
    EXPECT_EQ(errorState.errorNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Index, MonthScanCases, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthScanTest, RecordOffsetIsLineNumberTimesRecordSize) {
    // The unusable second line still takes up a record, so the 7th, on the third line, starts at
    // 6400 and not at 3200.
    writeStore({{"01091997.dat", kText}, {"bad line", kText}, {"07091997.dat", kText}});
    resetDayMarks(dayMarks, 30);
    ASSERT_EQ(findMonthPages(dayMarks, 8, 1997), 0);
    EXPECT_EQ(dayMarks[0].recordOffset, 0);
    EXPECT_EQ(dayMarks[6].recordOffset, 2 * 3200);
}

TEST_F(MonthScanTest, BareLineFeedsAreLinesToo) {
    std::filesystem::create_directory("ARKIV");
    {
        // The inner block closes the stream, so the lines are on disk before the scan opens the
        // index.
        std::ofstream index("ARKIV/120ASD12.IND", std::ios::binary);
        index << "01091997.dat\n02091997.dat\n";
    }
    resetDayMarks(dayMarks, 30);
    ASSERT_EQ(findMonthPages(dayMarks, 8, 1997), 0);
    EXPECT_EQ(markedDays(), (std::set<int>{1, 2}));
    EXPECT_EQ(dayMarks[1].recordOffset, 3200);
}

TEST_F(MonthScanTest, MissingIndexIsAnEmptyStoreWithoutMessage) {
    resetDayMarks(dayMarks, 30);
    // The result is -1 here as for a real failure; only the untouched errorState tells a caller
    // that there is nothing to report.
    EXPECT_EQ(findMonthPages(dayMarks, 8, 1997), -1);
    EXPECT_EQ(errorState.errorNumber, 0);
    EXPECT_EQ(errorState.hardError, 0);
    EXPECT_TRUE(markedDays().empty());
}

// A FIFO, a directory or a symlink loop in the index's place is said, not an empty month.
TEST_F(MonthScanTest, NonRegularIndexIsReported) {
    std::filesystem::create_directory("ARKIV");
    // Opening a FIFO that has no writer can block forever. The alarm ends the process after ten
    // seconds instead of letting the run hang; alarm(0) at the end cancels it.
    alarm(10);
    for (int kind = 0; kind < 3; ++kind) {
        std::filesystem::remove_all("ARKIV/120ASD12.IND");
        if (kind == 0) {
            ASSERT_EQ(mkfifo("ARKIV/120ASD12.IND", 0600), 0);
        }
        if (kind == 1) std::filesystem::create_directory("ARKIV/120ASD12.IND");
        // The target is resolved from inside ARKIV, so the link points to itself and opening it
        // fails.
        if (kind == 2) std::filesystem::create_symlink("120ASD12.IND", "ARKIV/120ASD12.IND");
        resetDayMarks(dayMarks, 30);
        clearErrorState();
        EXPECT_EQ(findMonthPages(dayMarks, 8, 1997), -1) << kind;
        EXPECT_EQ(errorState.errorNumber, kDosAccessDenied) << kind;
        EXPECT_EQ(errorState.failedFile, "ARKIV\\120ASD12.IND") << kind;
        EXPECT_TRUE(markedDays().empty());
    }
    alarm(0);
}

TEST_F(MonthScanTest, MissingArchiveNamesTheFile) {
    writeStore({{"03091997.dat", kText}}, true);
    resetDayMarks(dayMarks, 30);
    ASSERT_EQ(findMonthPages(dayMarks, 8, 1997), 0);
    EXPECT_EQ(dropBlankPages(dayMarks), -1);
    EXPECT_EQ(errorState.errorNumber, 2);
    EXPECT_EQ(errorState.failedFile, "ARKIV\\120ASD12.DAT");
    EXPECT_EQ(markedDays(), std::set<int>{3});
}

TEST_F(MonthScanTest, ReadFaultInIndexIsAHardErrorAndMarksNothing) {
    writeStore({{"03091997.dat", kText}, {"04091997.dat", kText}});
    injectFileFault({FileOp::read, "120asd12.ind", EIO, 0, 1, 1});
    resetDayMarks(dayMarks, 30);
    EXPECT_EQ(findMonthPages(dayMarks, 8, 1997), -1);
    EXPECT_EQ(errorState.hardError, 1);
    EXPECT_EQ(errorState.hardErrorCode, 11);
    // Both lines name days of the month, yet a failed index scan leaves no marks behind, not even
    // partial ones.
    EXPECT_TRUE(markedDays().empty());
}

// A record that could not be read is reported (a hardware error for a retry, any other
// as a read error), never taken for a blank or a written page.
TEST_F(MonthScanTest, ReadFaultInArchiveIsReportedKeepingTheMark) {
    for (int hostErrno : {EIO, EACCES}) {
        writeStore({{"03091997.dat", blankPage()}, {"04091997.dat", blankPage()}});
        resetDayMarks(dayMarks, 30);
        clearErrorState();
        ASSERT_EQ(findMonthPages(dayMarks, 8, 1997), 0);
        // The 3200 lets the first record through whole, so the fault meets the record of the 4th.
        // Both pages are blank: the mark left on the 4th comes from the failed read alone.
        injectFileFault({FileOp::read, "120asd12.dat", hostErrno, 0, 1, 3200});
        EXPECT_EQ(dropBlankPages(dayMarks), -1);
        EXPECT_EQ(errorState.hardError, hostErrno == EIO ? 1 : 0);
        EXPECT_EQ(errorState.errorNumber, kDosReadError);
        EXPECT_EQ(errorState.failedFile, "ARKIV\\120ASD12.DAT");
        EXPECT_EQ(markedDays(), std::set<int>{4});  // day 3 was read and found blank
    }
}

}  // namespace
