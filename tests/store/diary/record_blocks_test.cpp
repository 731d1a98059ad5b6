#include "store/diary/record_blocks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
        std::string tmpl = (fs::temp_directory_path() / "record-batches-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        clearFileFaults();
        fs::remove_all(dir);
    }

    // An archive of n records, record i filled with the byte 'A' + i % 26, the last one cut
    // short to `lastBytes`.
    void archive(int n, int lastBytes) {
        std::string bytes;
        for (int i = 0; i < n; ++i) bytes += std::string(kRecord, static_cast<char>('A' + i % 26));
        bytes.resize(static_cast<size_t>(n - 1) * kRecord + lastBytes);
        std::ofstream(dir / "ARKIV" / "archive", std::ios::binary) << bytes;
    }
    // What the record at line should hold: its bytes, blank cells past the end.
    std::string expected(int line, int n, int lastBytes) {
        std::string record(kRecord, static_cast<char>('A' + line % 26));
        int have = line < n - 1 ? kRecord : line == n - 1 ? lastBytes : 0;
        for (int i = have; i < kRecord; ++i) record[i] = i % 2 == 0 ? ' ' : '\x1f';
        return record;
    }
    // Reads offsets through several shapes of reading and checks every record handed over.
    void readEveryRecord(const std::vector<int64_t>& offsets, int n, int lastBytes);
    std::string arkiv() const { return (dir / "ARKIV").string(); }
    std::string archiveName() const { return (dir / "ARKIV" / "archive").string(); }
    fs::path dir;
};

void RecordBatches::readEveryRecord(const std::vector<int64_t>& offsets, int n, int lastBytes) {
    struct {
        RecordReading reading;
    } const cases[] = {
        {{1024, 1 << 20, 32 << 10}}, {{1, 1 << 20, 32 << 10}},       {{7, 10000, 0}},
        {{5, kRecord, 1 << 20}},     {{1024, 3 * kRecord, kRecord}},
    };
    for (const auto& c : cases) {
        RecordBuffers buffers{c.reading, {}, {}};
        ASSERT_TRUE(buffers.obtain(offsets.size()));
        DosFile file;
        ASSERT_EQ(file.open(archiveName(), FileMode::readBinary), 0);
        size_t seen = 0;
        RecordsResult result = forEachRecord(
            buffers, file, arkiv(), offsets, [&](std::size_t i, const StoredRecord& record) {
                EXPECT_EQ(i, seen);
                int line = static_cast<int>(offsets[i] / kRecord);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes), kRecord),
                          expected(line, n, lastBytes))
                    << "line " << line << ", batch " << c.reading.batchPages;
                EXPECT_EQ(record.stored, line < n - 1 ? kRecord : line == n - 1 ? lastBytes : 0);
                ++seen;
                return true;
            });
        EXPECT_EQ(result, RecordsResult::done);
        EXPECT_EQ(seen, offsets.size());
    }
}

// However the reads are cut up, every entry gets its own record, in the list's order:
// shuffled (copied into place) or ascending (handed over where it was read), a line
// standing twice, the record cut short and those past the end.
TEST_F(RecordBatches, EveryEntryGetsItsRecordInListOrder) {
    const int n = 60, lastBytes = 1000;
    archive(n, lastBytes);
    std::vector<int> lines;
    for (int line = 0; line < n + 3; line += 1 + line % 3)
        lines.push_back(line);  // gaps, past the end
    lines.push_back(n - 1);
    std::vector<int> ascending = lines;
    std::sort(ascending.begin(), ascending.end());
    std::shuffle(lines.begin(), lines.end(), std::mt19937(3));
    for (const std::vector<int>& order : {lines, ascending}) {
        std::vector<int64_t> offsets;
        for (int line : order) offsets.push_back(int64_t{line} * kRecord);
        readEveryRecord(offsets, n, lastBytes);
    }
}

// The store's shared lock is taken for each read alone, so a writer can get in while the
// caller looks at a record; asked for one hold, it is kept from the first read to the end.
TEST_F(RecordBatches, TheSharedLockIsTakenForEachReadOrHeldOnce) {
    archive(4, kRecord);
    const std::vector<int64_t> offsets = {0, kRecord, 2 * kRecord, 3 * kRecord};
    int probe = ::open(arkiv().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    for (bool oneHold : {false, true}) {
        RecordBuffers buffers{{1024, kRecord, 0, oneHold}, {}, {}};
        ASSERT_TRUE(buffers.obtain(offsets.size()));
        DosFile file;
        ASSERT_EQ(file.open(archiveName(), FileMode::readBinary), 0);
        int writerGotIn = 0;
        EXPECT_EQ(forEachRecord(buffers, file, arkiv(), offsets,
                                [&](std::size_t, const StoredRecord&) {
                                    if (flock(probe, LOCK_EX | LOCK_NB) == 0) {
                                        ++writerGotIn;
                                        flock(probe, LOCK_UN);
                                    }
                                    return true;
                                }),
                  RecordsResult::done);
        EXPECT_EQ(writerGotIn, oneHold ? 0 : 4) << oneHold;
        EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << oneHold;  // let go at the end
        flock(probe, LOCK_UN);
    }
    ::close(probe);
}

TEST_F(RecordBatches, AFailedReadOrAStopEndsTheRun) {
    archive(4, kRecord);
    std::vector<int64_t> offsets;
    for (int line = 0; line < 4; ++line) offsets.push_back(int64_t{line} * kRecord);
    RecordBuffers buffers{{2, 1 << 20, 0}, {}, {}};
    ASSERT_TRUE(buffers.obtain(offsets.size()));
    DosFile file;
    ASSERT_EQ(file.open(archiveName(), FileMode::readBinary), 0);

    int visits = 0;
    auto count = [&](std::size_t, const StoredRecord&) { return ++visits < 3; };
    injectFileFault({FileOp::read, "archive", EACCES, 0, -1});
    EXPECT_EQ(forEachRecord(buffers, file, arkiv(), offsets, count), RecordsResult::readFailed);
    EXPECT_EQ(visits, 0);  // nothing of a failed read is handed over
    clearFileFaults();

    EXPECT_EQ(forEachRecord(buffers, file, arkiv(), offsets, count), RecordsResult::stopped);
    EXPECT_EQ(visits, 3);
}

// The records before a failed read in the list are handed over; none after it, in an
// ascending list as in any other.
TEST_F(RecordBatches, RecordsBeforeAFailedReadAreHandedOver) {
    archive(4, kRecord);
    struct {
        std::vector<int64_t> offsets;
        std::vector<std::size_t> seen;
    } const cases[] = {
        {{0, 2 * kRecord, kRecord, 3 * kRecord}, {0}},
        {{0, kRecord, 2 * kRecord, 3 * kRecord}, {0, 1}},
    };
    for (const auto& c : cases) {
        RecordBuffers buffers{{4, kRecord, 0}, {}, {}};
        buffers.allocate(c.offsets.size());
        DosFile file;
        ASSERT_EQ(file.open(archiveName(), FileMode::readBinary), 0);
        injectFileFault({FileOp::read, "archive", EACCES, 0, 1, 2 * kRecord});
        std::vector<std::size_t> seen;
        EXPECT_EQ(forEachRecord(buffers, file, arkiv(), c.offsets,
                                [&](std::size_t i, const StoredRecord&) {
                                    seen.push_back(i);
                                    return true;
                                }),
                  RecordsResult::readFailed);
        EXPECT_EQ(seen, c.seen);
        clearFileFaults();
    }
}

TEST_F(RecordBatches, ReadsAtSixtyFourBitOffsets) {
    int fd = open(archiveName().c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const int64_t far = (int64_t{1} << 32) + 3200;
    ASSERT_EQ(pwrite(fd, "abcd", 4, far), 4);
    close(fd);
    DosFile file;
    ASSERT_EQ(file.open(archiveName(), FileMode::readBinary), 0);
    RecordBuffers buffers;
    buffers.allocate(2);
    const std::vector<int64_t> offsets = {far, far + 4};
    std::vector<std::string> got;
    ASSERT_EQ(forEachRecord(buffers, file, arkiv(), offsets,
                            [&](std::size_t, const StoredRecord& record) {
                                got.emplace_back(reinterpret_cast<const char*>(record.bytes),
                                                 static_cast<std::size_t>(record.stored));
                                return true;
                            }),
              RecordsResult::done);
    EXPECT_EQ(got, (std::vector<std::string>{"abcd", ""}));  // short only at the end
}

}  // namespace
