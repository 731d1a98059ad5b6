// The kept index is a hint, never the truth: whatever another program did to the index
// since this process read it, a load shows the day's own page and a save writes the day's
// own record, with its key on one line only. And a damaged index costs nothing more: a new
// page never goes over a record the index no longer names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/diary/index_map.h"
#include "store/diary/page_store.h"
#include "store/diary/store_format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

diary::PageRecord page(char seed) {
    diary::PageRecord record;
    for (int i = 0; i < kPageRecordBytes; i += 2) {
        record[static_cast<std::size_t>(i)] = static_cast<uint8_t>(seed);
        record[static_cast<std::size_t>(i) + 1] = 0x1E;
    }
    return record;
}

Bytes bytesOf(const diary::PageRecord& record) {
    return Bytes(record.begin(), record.end());
}

class StaleIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-stale-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        previous_ = fs::current_path();
        fs::current_path(dir_);
        fs::create_directory("ARKIV");
        clearErrorState();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    // The index as given, and an archive of one record per seed.
    void writeStore(const Bytes& index, const std::string& seeds) {
        std::ofstream("ARKIV/120ASD12.IND", std::ios::binary) << index;
        std::ofstream archive("ARKIV/120ASD12.DAT", std::ios::binary);
        for (char seed : seeds) archive << bytesOf(page(seed));
    }
    Bytes record(int64_t n) {
        const Bytes archive = fileBytes("ARKIV/120ASD12.DAT");
        return archive.substr(static_cast<std::size_t>(n * kPageRecordBytes), kPageRecordBytes);
    }
    // As if the file's times had not moved: a rewrite within one tick of the clock.
    static void timesUnchanged() {
        DosFile index;
        ASSERT_EQ(index.open(kDiaryIndexName, FileMode::readBinary), 0);
        ASSERT_EQ(index.identify(keptIndex().read), 0);
    }
    fs::path dir_, previous_;
};

Bytes lines(const std::vector<std::string>& keys) {
    Bytes out;
    for (const auto& k : keys) out += k + "\r\n";
    return out;
}

// Another program rewrites the index in place after this process read it; the day is then
// loaded and saved again. Each rewrite keeps the archive's records where its lines name them.
TEST_F(StaleIndexTest, LoadAndSaveFollowTheFileNotTheMap) {
    const std::string a = "01011997.dat", b = "02011997.dat", c = "03011997.dat";
    const std::string d = "04011997.dat", e = "05011997.dat";
    const Bytes filler = lines({"------------", "------------", "------------", "------------"});
    struct Case {
        const char* what;
        Bytes index;        // before
        std::string seeds;  // the archive's records
        Bytes rewritten;    // after
        bool hideTimes;     // the rewrite left size and times as they were
        std::string seedsAfter;
        int64_t lineOfB;  // where b's page is after
    } const cases[] = {
        {"same size, lines swapped", lines({a, b, c}), "ABC", lines({b, a, c}), true, "BAC", 0},
        {"larger, the last 64 bytes kept", lines({a, b, c}) + filler, "ABC----",
         lines({b, a, c}) + filler + lines({d}), false, "BAC----D", 0},
        {"rewritten shorter", lines({a, b, c}), "ABC", lines({c, b}), false, "CB", 1},
        {"rewritten longer", lines({a, b}), "AB", lines({e, d, a, b}), false, "EDAB", 3},
        {"same size, times set back", lines({a, b, c, d}), "ABCD", lines({d, c, b, a}), true,
         "DCBA", 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        writeStore(t.index, t.seeds);
        diary::PageRecord loaded;
        diary::PageFound found;
        ASSERT_EQ(diary::tryLoadRecord(b, loaded, found), 0);  // the map is read now
        writeStore(t.rewritten, t.seedsAfter);
        if (t.hideTimes) timesUnchanged();

        ASSERT_EQ(diary::tryLoadRecord(b, loaded, found), 0);
        EXPECT_EQ(bytesOf(loaded), bytesOf(page('B')));
        EXPECT_EQ(found.offset, t.lineOfB * kPageRecordBytes);

        ASSERT_EQ(diary::trySaveRecord(b, page('b')), diary::SaveOutcome::saved);
        EXPECT_EQ(fileBytes("ARKIV/120ASD12.IND"), t.rewritten);  // no second line for b
        for (std::size_t n = 0; n < t.seedsAfter.size(); ++n)
            EXPECT_EQ(record(static_cast<int64_t>(n)),
                      bytesOf(page(static_cast<int64_t>(n) == t.lineOfB ? 'b' : t.seedsAfter[n])))
                << "record " << n;
    }
}

// A key the map does not know, put on a line by a rewrite the times cannot show, is found
// in the file before a second line is added for it.
TEST_F(StaleIndexTest, AbsenceIsConfirmedInTheFileBeforeAnAppend) {
    const std::string a = "01011997.dat", b = "02011997.dat";
    writeStore(lines({a, "------------"}), "A-");
    diary::PageRecord loaded;
    diary::PageFound found;
    EXPECT_EQ(diary::tryLoadRecord(b, loaded, found), -1);  // no page: the map says so
    writeStore(lines({a, b}), "AB");
    timesUnchanged();
    ASSERT_EQ(diary::trySaveRecord(b, page('b')), diary::SaveOutcome::saved);
    EXPECT_EQ(fileBytes("ARKIV/120ASD12.IND"), lines({a, b}));
    EXPECT_EQ(fs::file_size("ARKIV/120ASD12.DAT"), 2u * kPageRecordBytes);
    EXPECT_EQ(record(1), bytesOf(page('b')));
    EXPECT_EQ(record(0), bytesOf(page('A')));
}

// An index whose lines were damaged (CR-only ends, one line of a megabyte) names fewer
// lines than the archive holds records: a new page goes after every record, with empty
// lines up to its own, never over a record the index may no longer name.
TEST_F(StaleIndexTest, ANewPageNeverGoesOverARecordADamagedIndexNoLongerNames) {
    const std::string k = "09091999.dat";
    struct {
        const char* what;
        Bytes index;
        std::string seeds;
        Bytes after;
    } const cases[] = {
        {"CR-only line ends", "01011997.dat\r02011997.dat\r03011997.dat\r", "ABC",
         "01011997.dat\r02011997.dat\r03011997.dat\r\n\r\n\r\n" + k + "\r\n"},
        {"a line of a megabyte", Bytes(1 << 20, 'x') + "\r\n", "AB",
         Bytes(1 << 20, 'x') + "\r\n\r\n" + k + "\r\n"},
        {"a whole index", lines({"01011997.dat", "02011997.dat"}), "AB",
         lines({"01011997.dat", "02011997.dat", k})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(c.index, c.seeds);
        ASSERT_EQ(diary::trySaveRecord(k, page('k')), diary::SaveOutcome::saved);
        EXPECT_EQ(fileBytes("ARKIV/120ASD12.IND"), c.after);
        for (std::size_t n = 0; n < c.seeds.size(); ++n)
            EXPECT_EQ(record(static_cast<int64_t>(n)), bytesOf(page(c.seeds[n]))) << n;
        EXPECT_EQ(record(static_cast<int64_t>(c.seeds.size())), bytesOf(page('k')));
        diary::PageRecord loaded;
        diary::PageFound found;
        ASSERT_EQ(diary::tryLoadRecord(k, loaded, found), 0);
        EXPECT_EQ(bytesOf(loaded), bytesOf(page('k')));
    }
}

}  // namespace
