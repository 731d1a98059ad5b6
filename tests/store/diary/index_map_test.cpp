// The kept index map against the line-by-line reader: the same answers for every index,
// whether read whole or grown by appends, and read again when the file changes otherwise.
#include "store/diary/index_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class IndexMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-map-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "index").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(path_, std::ios::binary | std::ios::out | mode) << bytes;
    }
    // Sets the file's times an hour back: a map read now need not read it again.
    void age() {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    }
    IndexLookup viaMap(IndexMap& map, std::string_view key) {
        DosFile f;
        EXPECT_EQ(f.open(path_, FileMode::readBinary), 0);
        EXPECT_EQ(refreshIndexMap(f, map), 0);
        return lookupKey(map, key);
    }
    IndexLookup viaScan(std::string_view key) {
        DosFile f;
        EXPECT_EQ(f.open(path_, FileMode::readBinary), 0);
        IndexLookup found;
        EXPECT_EQ(findKey(f, key, found), 0);
        return found;
    }
    fs::path dir_;
    std::string path_;
};

void expectSame(const IndexLookup& a, const IndexLookup& b, const std::string& what) {
    EXPECT_EQ(a.found, b.found) << what;
    if (a.found && b.found) {
        EXPECT_EQ(a.line, b.line) << what;
    }
    if (!a.found && !b.found) {
        EXPECT_EQ(a.lines, b.lines) << what;
        EXPECT_EQ(a.endsOpen, b.endsOpen) << what;
    }
}

const std::vector<std::string> kIndexes = {
    "",
    "01011997.dat\r\n02011997.dat\r\n",
    "01011997.dat\n02011997.dat\n03011997.dat",          // bare LF, last line open
    "01011997.dat\r\n02011997.dat\r",                    // open, ending in CR
    "01011997.dat\r\nbad\r\n\r\n02011997.dat\r\n",       // other lengths count as lines
    "02011997.dat\r\n01011997.dat\r\n02011997.dat\r\n",  // a repeated key: the first
    "01011997.dat\r\r\n01011997.DAT\r\n1011997.dat\r\n",
};
const std::vector<std::string> kKeys = {"01011997.dat", "02011997.dat", "03011997.dat",
                                        "05091997.dat", "1011997.dat"};

// Every index, read whole and grown from every split point by an append, answers as the
// line-by-line reader does.
TEST_F(IndexMapTest, AnswersAsTheLineReaderWholeOrAppended) {
    for (const std::string& text : kIndexes) {
        for (size_t split = 0; split <= text.size(); ++split) {
            write(text.substr(0, split));
            IndexMap map;
            for (const auto& key : kKeys) viaMap(map, key);
            write(text.substr(split), std::ios::app);
            for (const auto& key : kKeys)
                expectSame(viaMap(map, key), viaScan(key),
                           "index \"" + text + "\" split " + std::to_string(split) + " " + key);
        }
    }
}

// Unchanged, the file is not read again (a read fault would show it); grown, only the new
// bytes are read; rewritten with the same size, or replaced by another file, it is read again.
TEST_F(IndexMapTest, ReadsOnlyWhatChanged) {
    // Longer than the tail the map keeps to recognise an append.
    write("01011997.dat\r\n02011997.dat\r\n" + std::string(100, 'x') + "\r\n");
    age();
    IndexMap map;
    EXPECT_EQ(viaMap(map, "02011997.dat").line, 1);

    injectFileFault({FileOp::read, "index", EIO, 0, -1, 0});  // any read of byte 0 fails
    EXPECT_EQ(viaMap(map, "02011997.dat").line, 1);           // unchanged: nothing read
    write("05091997.dat\r\n", std::ios::app);
    EXPECT_EQ(viaMap(map, "05091997.dat").line, 3);  // the appended bytes only
    clearFileFaults();

    age();
    viaMap(map, "05091997.dat");
    write("02011997.dat\r\n01011997.dat\r\n" + std::string(100, 'y') +
          "\r\n05091997.dat\r\n");  // same size
    EXPECT_EQ(viaMap(map, "01011997.dat").line, 1);
    EXPECT_EQ(viaMap(map, "02011997.dat").line, 0);

    std::string other = (dir_ / "other").string();
    std::ofstream(other, std::ios::binary) << "05091997.dat\r\n";
    fs::rename(other, path_);
    EXPECT_EQ(viaMap(map, "05091997.dat").line, 0);
    EXPECT_FALSE(viaMap(map, "01011997.dat").found);

    // An append onto a rewritten beginning is no append: all of it is read.
    age();
    viaMap(map, "05091997.dat");
    write("06091997.dat\r\n07091997.dat\r\n");
    EXPECT_EQ(viaMap(map, "07091997.dat").line, 1);
    EXPECT_FALSE(viaMap(map, "05091997.dat").found);
}

// Times later than the clock (a file from another machine, a clock set back) or a file
// written just now are no reason to read the file again: unchanged, nothing is read.
TEST_F(IndexMapTest, AFileTimeIsNoReasonToReadAgain) {
    for (int64_t shiftSeconds : {int64_t{3600} * 24 * 365 * 30, int64_t{0}}) {
        write("01011997.dat\r\n02011997.dat\r\n");
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += shiftSeconds;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
        IndexMap map;
        EXPECT_EQ(viaMap(map, "02011997.dat").line, 1);
        injectFileFault({FileOp::read, "index", EIO, 0, -1, 0});  // any read of byte 0 fails
        for (int i = 0; i < 3; ++i) EXPECT_EQ(viaMap(map, "02011997.dat").line, 1) << shiftSeconds;
        clearFileFaults();
        EXPECT_EQ(map.builds, 1u);
    }
}

// A rewrite that leaves the file's size and times as they were (within one tick of the
// clock) is caught when the line the map names is read back: the map is read again.
TEST_F(IndexMapTest, ARewriteTheTimesCannotShowIsCaughtByTheLineReadBack) {
    struct {
        const char* what;
        std::string before, after;
        int64_t line;  // of 02011997.dat after, -1 when no line holds it
    } const cases[] = {
        {"lines of 14 bytes", "01011997.dat\r\n02011997.dat\r\n03011997.dat\r\n",
         "02011997.dat\r\n01011997.dat\r\n03011997.dat\r\n", 0},
        {"a damaged index", "01011997.dat\n02011997.dat\nx\n03011997.dat\n",
         "02011997.dat\nx\n01011997.dat\n03011997.dat\n", 0},
        {"the key's line moved", "01011997.dat\r\n02011997.dat\r\n03011997.dat\r\n",
         "01011997.dat\r\n03011997.dat\r\n02011997.dat\r\n", 2},
        {"its bytes where they were, inside a longer line",
         "01011997.dat\r\n02011997.dat\r\n03011997.dat\r\n",
         "XXXXXXXXXXXXXY02011997.dat\r\nZZZZZZZZZZZZ\r\n", -1},
    };
    // Each line read back alone, and with lines read back together for several lookups.
    for (bool together : {false, true})
        for (const auto& c : cases) {
            write(c.before);
            IndexMap map;
            EXPECT_EQ(viaMap(map, "02011997.dat").line, 1) << c.what;
            write(c.after);
            DosFile f;
            ASSERT_EQ(f.open(path_, FileMode::readBinary), 0);
            ASSERT_EQ(f.identify(map.read), 0);  // what the times cannot tell apart
            IndexLines lines;
            IndexLines* near = together ? &lines : nullptr;
            IndexLookup found;
            ASSERT_EQ(lookUpChecked(f, map, "02011997.dat", found, near), 0) << c.what;
            EXPECT_EQ(found.found, c.line >= 0) << c.what;
            if (c.line >= 0) {
                EXPECT_EQ(found.line, c.line) << c.what;
            }
            EXPECT_EQ(map.builds, 2u) << c.what;
            // Once read again, the line read back holds its key: nothing more is read.
            ASSERT_EQ(lookUpChecked(f, map, "03011997.dat", found, near), 0) << c.what;
            EXPECT_EQ(map.builds, 2u) << c.what;
        }
}

TEST_F(IndexMapTest, ReadErrorEmptiesTheMap) {
    write("01011997.dat\r\n02011997.dat\r\n");
    IndexMap map;
    injectFileFault({FileOp::read, "index", EACCES, 0, 1, 20});
    DosFile f;
    ASSERT_EQ(f.open(path_, FileMode::readBinary), 0);
    EXPECT_EQ(refreshIndexMap(f, map), -1);
    EXPECT_FALSE(map.valid);
    EXPECT_EQ(refreshIndexMap(f, map), 0);
    EXPECT_EQ(lookupKey(map, "02011997.dat").line, 1);
}

}  // namespace
