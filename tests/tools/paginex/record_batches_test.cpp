/*
 * Checks that forEachRecord gives the callback the right record for each entry, in the order of
 * the list, whatever sizes the reading is set to. The fixture writes an archive whose records are
 * each filled with one letter, so a record handed to the wrong entry shows up. Every run follows
 * the same order: obtain the buffers for the number of entries, take the StoreLock on the
 * directory, then pass the open descriptor to forEachRecord.
 */
#include "tools/paginex/record_batches.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store/diary/store_format.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecord = kPageRecordBytes;

class RecordBatches : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so it needs a string it can modify.
        std::string tmpl = (fs::temp_directory_path() / "record-batches-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override { fs::remove_all(dir); }

    // An archive of n records, record i filled with the byte 'A' + i % 26, the last one cut
    // short to `lastBytes`.
    void archive(int n, int lastBytes) {
        std::string bytes;
        for (int i = 0; i < n; ++i) bytes += std::string(kRecord, static_cast<char>('A' + i % 26));
        // Cuts only the last record: with n = 60 and lastBytes = 1000 the file holds 59 whole
        // records and 1000 bytes.
        bytes.resize(static_cast<size_t>(n - 1) * kRecord + lastBytes);
        std::ofstream(dir / "ARKIV" / "archive", std::ios::binary) << bytes;
    }
    // What the record at line should hold: its bytes, blank cells past the end.
    std::string expected(int line, int n, int lastBytes) {
        std::string record(kRecord, static_cast<char>('A' + line % 26));
        // A line before the last has a whole record, the last has lastBytes, and a line past the
        // end has nothing. What is lacking is filled with blank cells, a space at even positions
        // and the colour 0x1f at odd ones.
        int have = line < n - 1 ? kRecord : line == n - 1 ? lastBytes : 0;
        for (int i = have; i < kRecord; ++i) record[i] = i % 2 == 0 ? ' ' : '\x1f';
        return record;
    }
    fs::path dir;
};

// However the reads are cut up, every entry gets its own record, in the list's order.
TEST_F(RecordBatches, EveryEntryGetsItsRecordInListOrder) {
    const int n = 60, lastBytes = 1000;
    archive(n, lastBytes);
    std::vector<PageEntry> entries;
    std::vector<int> lines;
    for (int line = 0; line < n + 3; line += 1 + line % 3)
        lines.push_back(line);  // gaps, past the end
    // The lines are 0, 1, 3, 4 and so on up to 60 and 61, the last two past the end. Shuffling
    // makes list order differ from file order, and the fixed seed repeats it on each run.
    std::shuffle(lines.begin(), lines.end(), std::mt19937(3));
    for (int line : lines) entries.push_back(PageEntry{"x", int64_t{line} * kRecord});

    struct {
        RecordReading reading;
    } const cases[] = {
        {{1024, 1 << 20, 32 << 10}}, {{1, 1 << 20, 32 << 10}},       {{7, 10000, 0}},
        {{5, kRecord, 1 << 20}},     {{1024, 3 * kRecord, kRecord}},
    };
    for (const auto& c : cases) {
        RecordBuffers buffers{c.reading, {}, {}};
        ASSERT_TRUE(buffers.obtain(entries.size()));
        StoreLock lock((dir / "ARKIV").string());
        SourceFile file;
        ASSERT_EQ(file.open((dir / "ARKIV" / "archive").string()), 0);
        size_t seen = 0;
        RecordsResult result = forEachRecord(
            buffers, file.fd(), lock, entries, [&](const PageEntry& entry, const uint8_t* record) {
                // Comparing addresses proves that the callback gets the list's own entry, in its
                // turn, and not a copy.
                EXPECT_EQ(&entry, &entries[seen]);
                int line = static_cast<int>(entry.offset / kRecord);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), kRecord),
                          expected(line, n, lastBytes))
                    << "line " << line << ", batch " << c.reading.batchPages;
                ++seen;
                return true;
            });
        EXPECT_EQ(result, RecordsResult::done);
        EXPECT_EQ(seen, entries.size());
    }
}

TEST_F(RecordBatches, AFailedReadOrAStopEndsTheRun) {
    archive(4, kRecord);
    std::vector<PageEntry> entries;
    for (int line = 0; line < 4; ++line) entries.push_back(PageEntry{"x", int64_t{line} * kRecord});
    StoreLock lock((dir / "ARKIV").string());
    RecordBuffers buffers{{2, 1 << 20, 0}, {}, {}};
    ASSERT_TRUE(buffers.obtain(entries.size()));

    int failing = open(dir.c_str(), O_RDONLY | O_DIRECTORY);  // reads fail with EISDIR
    int visits = 0;
    // Returns false on the third visit, so the run must stop with the fourth entry unvisited.
    auto count = [&](const PageEntry&, const uint8_t*) { return ++visits < 3; };
    EXPECT_EQ(forEachRecord(buffers, failing, lock, entries, count), RecordsResult::readFailed);
    EXPECT_EQ(visits, 0);  // nothing of a failed read is handed over
    close(failing);

    SourceFile file;
    ASSERT_EQ(file.open((dir / "ARKIV" / "archive").string()), 0);
    EXPECT_EQ(forEachRecord(buffers, file.fd(), lock, entries, count), RecordsResult::stopped);
    EXPECT_EQ(visits, 3);
}

}  // namespace
