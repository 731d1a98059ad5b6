/*
 * Checks the three layers of the diary's file format: the date keys, the reader that numbers index
 * lines, and the fixed 3200-byte records of the archive. The key and record tests call plain
 * functions with tables of values. The IndexFile tests put exact bytes in a temporary file and
 * read them back through one open DosFile, so write() has to come before a lookup or a read. A
 * line's number, counted from 0, is also the number of its record, so a miscounted line would lead
 * to another day's page.
 */
#include "store/diary/store_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct KeyCase {
    int day, month, year;
    const char* key;
};

// Day and month are padded to two digits and the year to four, so a key has one fixed length: the
// year 984 gives 0984 in "29020984.dat".
TEST(PageKey, FormsDayMonthYear) {
    const KeyCase cases[] = {
        {5, 9, 1997, "05091997.dat"},
        {31, 12, 2001, "31122001.dat"},
        {1, 2, 1997, "01021997.dat"},
        {29, 2, 984, "29020984.dat"},
    };
    for (const auto& c : cases) EXPECT_EQ(pageKey(c.day, c.month, c.year), c.key);
    EXPECT_EQ(monthKey(2, 1997), "021997.dat");
    EXPECT_EQ(monthKey(12, 2001), "122001.dat");
}

// The comparison is exact in length and case, and a CR left on the line is enough to refuse it, so
// line ends have to be taken off before a line gets here.
TEST(PageKey, OnlyAWholeExactLineMatches) {
    struct {
        const char* line;
        bool matches;
    } const cases[] = {
        {"01021997.dat", true},   {"1021997.dat", false},    {"01021997.DAT", false},
        {"01021997.dat ", false}, {"01021997.da", false},    {"", false},
        {"01021997.datx", false}, {"01021997.dat\r", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineIsKey(c.line, "01021997.dat"), c.matches) << '"' << c.line << '"';
}

// The two answers are independent. lineInMonth ignores what stands in the two day places, so
// "x1021997.dat" is in February although its day is -1, while lineDay gives 1 for a March line.
// Code that needs a day of a given month has to ask both.
TEST(PageKey, MonthKeyMatchesThatMonthOnly) {
    const std::string feb = monthKey(2, 1997);
    struct {
        const char* line;
        bool inMonth;
        int day;
    } const cases[] = {
        {"01021997.dat", true, 1},  {"28021997.dat", true, 28}, {"01031997.dat", false, 1},
        {"01021998.dat", false, 1}, {"x1021997.dat", true, -1}, {"021997.dat", false, -1},
        {"1021997.dat", false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineInMonth(c.line, feb), c.inMonth) << c.line;
        EXPECT_EQ(lineDay(c.line), c.day) << c.line;
    }
}

class IndexFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The seed is the same for the tests of one pass, so it is the test's name that keeps
        // their files apart.
        path_ =
            std::filesystem::temp_directory_path() /
            ("store_format_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(path_); }
    // The unnamed stream closes at the end of its statement, so the bytes are on disk before
    // index_ opens them. Each call replaces the former contents.
    void write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        ASSERT_EQ(index_.open(path_.string(), FileMode::readText), 0);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns one. The inner check compares each number with the count of
        // lines taken so far, which proves that numbering starts at 0 and has no gaps.
        EXPECT_EQ(forEachIndexLine(index_,
                                   [&](std::string_view line, int32_t number) {
                                       EXPECT_EQ(number, static_cast<int32_t>(out.size()));
                                       out.emplace_back(line);
                                       return true;
                                   }),
                  0);
        return out;
    }
    std::filesystem::path path_;
    DosFile index_;
};

TEST_F(IndexFile, CountsEveryLineOnceWhateverItsEnd) {
    write("10031997.dat\r\n02011997.dat\n05021997.dat\r\nshort\r\n\r\n31121999.dat");
    EXPECT_EQ(lines(), (std::vector<std::string>{"10031997.dat", "02011997.dat", "05021997.dat",
                                                 "short", "", "31121999.dat"}));
}

// What the one line reader hands over for an index of these bytes: the lines that are
// keys, with their numbers.
TEST_F(IndexFile, EveryLineCountsOnlyKeysAreHandedOver) {
    using Keys = std::vector<std::pair<std::string, int64_t>>;
    // Reads meet at multiples of 1 << 18, or 262144. A fill of 262137 bytes and its LF end at
    // 262138, which leaves six bytes of the key before the boundary and six after it. A fill of
    // 262143 and its LF end exactly on it. A CR inside a line ends nothing, so the key followed by
    // CR and the megabyte of dashes is a single line, number 0.
    const std::string chunkFill(1 << 20, '-');  // a line that fills more than one read
    struct {
        std::string index;
        Keys keys;
    } const cases[] = {
        {"", {}},
        {"01011997.dat\r\n02011997.dat\n", {{"01011997.dat", 0}, {"02011997.dat", 1}}},
        {"01011997.dat", {{"01011997.dat", 0}}},  // a last line without its end
        {"\n\r\n01011997.dat\r\n", {{"01011997.dat", 2}}},
        // Longer or shorter than a key, or with a second CR: no key, but still a line.
        {"01011997.dat.old\n1011997.dat\n01011997.dat\r\r\n02011997.dat\n", {{"02011997.dat", 3}}},
        {"01011997.datX\r\n01011997.dat\r", {{"01011997.dat", 1}}},
        {"01011997.dat\r" + chunkFill + "\n03011997.dat\n", {{"03011997.dat", 1}}},
        // A key split across two reads, and one that begins a read.
        {chunkFill.substr(0, (1 << 18) - 7) + "\n01011997.dat\n", {{"01011997.dat", 1}}},
        {chunkFill.substr(0, (1 << 18) - 1) + "\n02011997.dat\n", {{"02011997.dat", 1}}},
    };
    for (const auto& c : cases) {
        write(c.index);
        Keys keys;
        EXPECT_EQ(forEachIndexLine(index_,
                                   [&](std::string_view line, int64_t number) {
                                       // Only the length is compared here. A line of another
                                       // length is left out of keys but has still used up a
                                       // number, which is why the key after three such lines has
                                       // number 3.
                                       if (line.size() == kPageKeyLength)
                                           keys.emplace_back(std::string(line), number);
                                       return true;
                                   }),
                  0);
        EXPECT_EQ(keys, c.keys) << c.index.substr(0, 40);
        // index_ is shared by all the cases, so it is closed before the next write() opens it on
        // new bytes.
        index_.close();
    }
}

// A read that fails is an error, never data: not the keys read before it.
TEST_F(IndexFile, AFailedReadIsAnError) {
    write("01011997.dat\r\n02011997.dat\r\n");
    // Set after write() has opened the file, so the failure meets the line reader and not the
    // setup.
    injectFileFault({FileOp::read, path_.filename().string(), EACCES, 0, 1});
    int taken = 0;
    EXPECT_EQ(forEachIndexLine(index_,
                               [&](std::string_view, int64_t) {
                                   ++taken;
                                   return true;
                               }),
              -1);
    // Faults are not tied to index_ and would reach later tests. The check above is an EXPECT so
    // that this line is reached even when it fails.
    clearFileFaults();
    EXPECT_EQ(taken, 0);
}

// No bytes means no lines, not one empty line.
TEST_F(IndexFile, EmptyFileHasNoLines) {
    write("");
    EXPECT_TRUE(lines().empty());
}

TEST_F(IndexFile, FindsTheKeyOnItsLine) {
    // CR LF lines are 14 bytes: a reader taking 13 bytes at a time would count each twice.
    write("10031997.dat\r\n02011997.dat\r\n05021997.dat\r\n");
    IndexLookup found;
    ASSERT_EQ(findKey(index_, "05021997.dat", found), 0);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.line, 2);
    EXPECT_EQ(recordOffset(found.line), 6400);
}

TEST_F(IndexFile, MissingKeyReportsTheLineCount) {
    write("10031997.dat\r\n02011997.dat\n05021997\r\n");
    IndexLookup found;
    // A miss is a success with found unset, not an error. The count takes in the line that is too
    // short to be a key, so 3 is the number a further line would have.
    ASSERT_EQ(findKey(index_, "1021997.dat", found), 0);
    EXPECT_FALSE(found.found);
    EXPECT_EQ(found.lines, 3);
}

// The file stands in for an archive here. Of its 5000 bytes 1800 remain after offset 3200, so a
// cut record comes back short with its true length. An offset past the end gives 0 and not an
// error. The 'x' shows that reading began at the offset itself.
TEST_F(IndexFile, RecordReadStopsAtTheEndOfTheArchive) {
    std::string bytes(5000, 'r');
    bytes[3200] = 'x';
    write(bytes);
    std::vector<uint8_t> record(kPageRecordBytes, 0);
    EXPECT_EQ(diary::readRecord(index_, 3200, record.data()), 1800);
    EXPECT_EQ(record[0], 'x');
    EXPECT_EQ(diary::readRecord(index_, 6400, record.data()), 0);
}

// The archive is written through an 800-byte buffer: the file grows 800 bytes at a time.
TEST_F(IndexFile, FileBufferHasTheSizeAsked) {
    DosFile archive;
    ASSERT_EQ(archive.open(path_.string(), FileMode::writeBinary), 0);
    ASSERT_EQ(archive.setBuffer(800), 0);
    // After 801 bytes one full buffer is on disk and one byte still waits. After 1601 the file has
    // 1600, and close() writes the last one.
    for (int i = 0; i < 801; ++i) ASSERT_EQ(archive.putByte('r'), 0);
    EXPECT_EQ(std::filesystem::file_size(path_), 800u);
    for (int i = 801; i < 1601; ++i) ASSERT_EQ(archive.putByte('r'), 0);
    EXPECT_EQ(std::filesystem::file_size(path_), 1600u);
    EXPECT_EQ(archive.close(), 0);
    EXPECT_EQ(std::filesystem::file_size(path_), 1601u);
}

// Record 0 starts at byte 0: the archive has no header to add to an offset.
TEST(Record, OffsetsAreRecordNumberTimes3200) {
    EXPECT_EQ(recordOffset(0), 0);
    EXPECT_EQ(recordOffset(1), 3200);
    EXPECT_EQ(recordOffset(36500), 116800000);
}

// A record is 1600 pairs, the character at the even offset and its colour at the odd one. The
// blank test looks at both bytes of a pair, the text test at characters only.
TEST(Record, BlankAndTextTests) {
    std::vector<uint8_t> record(kPageRecordBytes);
    diary::blankRecord(record.data());
    EXPECT_EQ(record[0], 0x20);
    EXPECT_EQ(record[1], 0x1F);
    EXPECT_EQ(record[3199], 0x1F);
    EXPECT_TRUE(recordIsBlankPage(record.data()));
    EXPECT_FALSE(recordHasText(record.data()));

    record[3199] = 0x4E;  // a space in another colour: content for the month view only
    EXPECT_FALSE(recordIsBlankPage(record.data()));
    EXPECT_FALSE(recordHasText(record.data()));
    // The character of the same last pair whose colour was changed above.
    record[3198] = 'x';
    EXPECT_TRUE(recordHasText(record.data()));
}

// Which byte is written depends on the offset in the record, not on the distance from the start of
// the fill. Offset 101 is odd and gets the colour 0x1F; counting from the start would put a space
// there and shift every later pair.
TEST(Record, BlankFillStartsWhereAskedWithTheRightParity) {
    std::vector<uint8_t> record(kPageRecordBytes, 0xAA);
    diary::blankRecord(record.data(), 101);
    EXPECT_EQ(record[100], 0xAA);
    EXPECT_EQ(record[101], 0x1F);
    EXPECT_EQ(record[102], 0x20);
}

}  // namespace
