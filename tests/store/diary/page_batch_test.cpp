// Many pages saved as one batch: the store afterwards as single saves of the same pages
// leave it (one index line per key, the kept index map right, the replaced pages with text
// in the history), with syncs that do not grow with the pages of a batch. What a batch
// cut short leaves is in save_journal_test.
#include "store/diary/page_batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/diary/page_history.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "tests/support/screen_test.h"

namespace {

namespace fs = std::filesystem;
using diary::PageRecord;
using diary::PageToSave;
using diary::SaveOutcome;

PageRecord page(int seed) {
    PageRecord r;
    for (int i = 0; i < kPageRecordBytes; i += 2) {
        r[i] = static_cast<uint8_t>('A' + (seed + i / 2) % 26);
        r[i + 1] = static_cast<uint8_t>(0x10 + seed % 0x60);
    }
    return r;
}

PageRecord blankPage() {
    PageRecord r;
    diary::blankRecord(r.data());
    return r;
}

std::string dayKey(int n) {  // a day of 1997 or 1998
    return pageKey(1 + n % 28, 1 + (n / 28) % 12, 1997 + n / 336);
}

std::vector<std::string> indexLines() {
    std::ifstream in("ARKIV/120ASD12.IND", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int gSyncs = 0;
void countSyncs(const FileCall& c) {
    if (c.op == FileOp::sync) ++gSyncs;
}

class PageBatch : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        setFreeSpaceHook([]() -> int64_t { return int64_t{1} << 30; });
        clearFileFaults();
        clearErrorState();
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        setFileCallHook(nullptr);
        setFreeSpaceHook(nullptr);
        ScreenTest::TearDown();
    }
    static PageRecord load(const std::string& key) {
        PageRecord r{};
        diary::PageFound found;
        EXPECT_EQ(diary::tryLoadRecord(key, r, found), 0) << key;
        return r;
    }
};

TEST_F(PageBatch, LeavesTheStoreAsSingleSavesWould) {
    ASSERT_EQ(diary::trySaveRecord(dayKey(0), page(0)), SaveOutcome::saved);
    ASSERT_EQ(diary::trySaveRecord(dayKey(1), page(1)), SaveOutcome::saved);
    ASSERT_EQ(diary::trySaveRecord(dayKey(2), blankPage()), SaveOutcome::saved);
    ASSERT_EQ(diary::trySaveRecord(dayKey(3), page(3)), SaveOutcome::saved);
    load(dayKey(3));  // the kept index map is built before the batch
    // The index's last line left without its end by another writer.
    fs::resize_file("ARKIV/120ASD12.IND", fs::file_size("ARKIV/120ASD12.IND") - 2);

    const std::vector<PageToSave> pages = {
        {dayKey(10), page(10)}, {dayKey(0), page(50)},   // replaced: kept in the history
        {dayKey(2), page(52)},                           // a blank page: nothing kept
        {dayKey(3), page(3)},                            // as it stands: nothing kept
        {dayKey(11), page(11)}, {dayKey(10), page(60)},  // given twice: the last counts
        {dayKey(1), page(51)},
    };
    const diary::PagesSaved saved = diary::trySaveRecords(pages);
    ASSERT_EQ(saved.outcome, SaveOutcome::saved);
    EXPECT_EQ(saved.saved, pages.size());

    const std::map<std::string, PageRecord> want = {{dayKey(0), page(50)},  {dayKey(1), page(51)},
                                                    {dayKey(2), page(52)},  {dayKey(3), page(3)},
                                                    {dayKey(10), page(60)}, {dayKey(11), page(11)}};
    for (const auto& [key, record] : want) EXPECT_EQ(load(key), record) << key;
    std::vector<std::string> lines = indexLines();
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    std::map<std::string, int> count;
    for (const std::string& line : lines) ++count[line];
    for (const auto& [key, record] : want) EXPECT_EQ(count[key], 1) << key;
    EXPECT_EQ(lines.size(), want.size());

    std::vector<diary::PageVersionEntry> versions;
    ASSERT_EQ(diary::listPageVersions({}, versions), 0);
    std::map<std::string, PageRecord> kept;
    for (const auto& v : versions) ASSERT_EQ(diary::readPageVersion(v, kept[v.subject]), 0);
    EXPECT_EQ(kept,
              (std::map<std::string, PageRecord>{{dayKey(0), page(0)}, {dayKey(1), page(1)}}));

    // Saved again, by a single save and a batch: no key gets a second line.
    ASSERT_EQ(diary::trySaveRecord(dayKey(11), page(71)), SaveOutcome::saved);
    ASSERT_EQ(diary::trySaveRecords(std::vector<PageToSave>{{dayKey(10), page(70)}}).outcome,
              SaveOutcome::saved);
    EXPECT_EQ(indexLines().size(), want.size());
    EXPECT_EQ(load(dayKey(10)), page(70));
    EXPECT_EQ(load(dayKey(11)), page(71));
}

// The syncs of a batch stay the same for ten pages or a thousand, and many pages cost
// a batch's syncs for every kBatchPages of them.
TEST_F(PageBatch, SyncsDoNotGrowWithThePages) {
    auto syncsFor = [](int first, std::size_t pages) {
        std::vector<PageToSave> batch;
        for (std::size_t i = 0; i < pages; ++i)
            batch.push_back({dayKey(first + static_cast<int>(i % 600)), page(static_cast<int>(i))});
        gSyncs = 0;
        setFileCallHook(countSyncs);
        const diary::PagesSaved saved = diary::trySaveRecords(batch);
        setFileCallHook(nullptr);
        EXPECT_EQ(saved.outcome, SaveOutcome::saved);
        EXPECT_EQ(saved.saved, pages);
        return gSyncs;
    };
    const int ten = syncsFor(0, 10);        // new pages
    const int many = syncsFor(10, 590);     // more new pages
    const int replaced = syncsFor(0, 600);  // every one of them replaced
    EXPECT_LE(ten, 6);
    EXPECT_LE(many, ten);
    EXPECT_LE(replaced, ten + 1);  // and the history's
    fs::remove_all("ARKIV");
    fs::create_directory("ARKIV");
    EXPECT_LE(syncsFor(0, 2 * diary::kBatchPages + 1), 3 * ten);
}

// The index's last line left without its end, or cut between its CR and LF: a new page,
// saved alone or in a batch, closes that line so that its key still names its page.
TEST_F(PageBatch, ANewPageAfterAnOpenLastLineKeepsThatLinesPage) {
    const struct {
        const char* writer;
        int cut;  // bytes taken from the index's end
    } cases[] = {{"single", 1}, {"single", 2}, {"batch", 1}, {"batch", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + ", cut " + std::to_string(c.cut));
        fs::remove_all("ARKIV");
        fs::create_directory("ARKIV");
        ASSERT_EQ(diary::trySaveRecord(dayKey(0), page(0)), SaveOutcome::saved);
        ASSERT_EQ(diary::trySaveRecord(dayKey(1), page(1)), SaveOutcome::saved);
        fs::resize_file("ARKIV/120ASD12.IND", fs::file_size("ARKIV/120ASD12.IND") - c.cut);
        ASSERT_EQ(load(dayKey(1)), page(1));
        if (std::string(c.writer) == "single")
            ASSERT_EQ(diary::trySaveRecord(dayKey(5), page(5)), SaveOutcome::saved);
        else
            ASSERT_EQ(diary::trySaveRecords(std::vector<PageToSave>{{dayKey(5), page(5)}}).outcome,
                      SaveOutcome::saved);
        EXPECT_EQ(indexLines(),
                  (std::vector<std::string>{dayKey(0) + "\r", dayKey(1) + "\r", dayKey(5) + "\r"}));
        for (int n : {0, 1, 5}) EXPECT_EQ(load(dayKey(n)), page(n)) << n;
    }
}

// A page whose index line lies far past the archive's end (an archive cut short): the
// blank records up to it are written without memory for all of them at once, by either
// writer, in a process with 40 MB to spare for a gap of 64 MB.
TEST_F(PageBatch, APageFarPastTheArchivesEndNeedsNoMemoryForTheGap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not apply under the sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "address space limits do not apply under the sanitizer";
#endif
#endif
    constexpr int64_t kLine = 20000;  // 64 MB in
    const std::string far = dayKey(9);
    for (const char* writer : {"single", "batch"}) {
        SCOPED_TRACE(writer);
        fs::remove_all("ARKIV");
        fs::create_directory("ARKIV");
        {
            std::string index = dayKey(1) + "\r\n";
            for (int64_t n = 1; n < kLine; ++n) index += "\r\n";
            std::ofstream("ARKIV/120ASD12.IND", std::ios::binary) << index << far << "\r\n";
            const PageRecord one = page(1);
            std::ofstream("ARKIV/120ASD12.DAT", std::ios::binary)
                .write(reinterpret_cast<const char*>(one.data()), kPageRecordBytes);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (40 << 20);
            rlimit limit{room, room};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
            const bool saved =
                std::string(writer) == "single"
                    ? diary::trySaveRecord(far, page(2)) == SaveOutcome::saved
                    : diary::trySaveRecords(std::vector<PageToSave>{{far, page(2)}}).outcome ==
                          SaveOutcome::saved;
            _exit(saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(fs::file_size("ARKIV/120ASD12.DAT"),
                  static_cast<uintmax_t>((kLine + 1) * kPageRecordBytes));
        EXPECT_EQ(load(far), page(2));
        EXPECT_EQ(load(dayKey(1)), page(1));
    }
}

int gArchiveWrites = 0;
void killAtThirdArchiveWrite(const FileCall& c) {
    if (c.op == FileOp::write && c.name == kDiaryArchiveName && ++gArchiveWrites == 3)
        raise(SIGKILL);
}

// More than kBatchPages pages, cut in the second group after it wrote a page of the first
// over again, by a failure or a kill: the first group stands as it left it, the second is
// taken back (by the save itself, or by the next reader), and the caller is told how many
// stand.
TEST_F(PageBatch, ASecondGroupCutShortLeavesTheFirstStanding) {
    const std::size_t first = diary::kBatchPages;
    std::vector<PageToSave> pages;
    for (int i = 0; i < static_cast<int>(first) + 5; ++i)
        pages.push_back({pageKey(1 + i % 28, 1 + i / 28 % 12, 1000 + i / 336), page(i)});
    pages.push_back({pages[1].key, page(7000)});
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "failed");
        fs::remove_all("ARKIV");
        fs::create_directory("ARKIV");
        if (kill) {
            const pid_t pid = fork();
            if (pid == 0) {
                setFileCallHook(killAtThirdArchiveWrite);
                diary::trySaveRecords(pages);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            injectFileFault({FileOp::write, "120ASD12.DAT", EIO, 2, 1});
            const diary::PagesSaved saved = diary::trySaveRecords(pages);
            clearFileFaults();
            EXPECT_EQ(saved.outcome, SaveOutcome::failed);
            EXPECT_EQ(saved.saved, first);
            EXPECT_EQ(errorState.failedFile, kDiaryArchiveName);
        }
        EXPECT_EQ(load(pages[1].key), page(1));
        EXPECT_EQ(load(pages[first - 1].key), pages[first - 1].record);
        PageRecord r{};
        diary::PageFound found;
        EXPECT_EQ(diary::tryLoadRecord(pages[first].key, r, found), -1);
        EXPECT_FALSE(found.stored);
        EXPECT_FALSE(diary::interruptedSavePending());
        EXPECT_EQ(indexLines().size(), first);
        EXPECT_EQ(fs::file_size("ARKIV/120ASD12.DAT"), first * kPageRecordBytes);
    }
}

// The journal holds what the history does not (blank pages replaced, or pages replaced
// without keeping them): a batch whose journal the disk has no room for is refused with
// the disk-space message, before anything is written.
TEST_F(PageBatch, ABatchWhoseJournalTheDiskCannotTakeIsRefused) {
    std::vector<PageToSave> blanks, texts;
    for (int i = 0; i < 100; ++i) {
        blanks.push_back({dayKey(i), blankPage()});
        texts.push_back({dayKey(i), page(i)});
    }
    ASSERT_EQ(diary::trySaveRecords(blanks).outcome, SaveOutcome::saved);
    const auto before = fs::file_size("ARKIV/120ASD12.DAT");
    setFreeSpaceHook([]() -> int64_t { return 200000; });  // less than 100 records
    const diary::PagesSaved saved = diary::trySaveRecords(texts);
    EXPECT_EQ(saved.outcome, SaveOutcome::failed);
    EXPECT_EQ(saved.saved, 0u);
    EXPECT_EQ(errorState.errorNumber, 23);
    EXPECT_FALSE(fs::exists("ARKIV/120ASD12.JNL") && fs::file_size("ARKIV/120ASD12.JNL") > 0);
    EXPECT_EQ(fs::file_size("ARKIV/120ASD12.DAT"), before);
    EXPECT_EQ(load(dayKey(0)), blankPage());
}

TEST_F(PageBatch, AKeyOfAnotherLengthSavesNothing) {
    const std::vector<PageToSave> pages = {{dayKey(0), page(0)}, {"0101199.dat", page(1)}};
    const diary::PagesSaved saved = diary::trySaveRecords(pages);
    EXPECT_EQ(saved.outcome, SaveOutcome::failed);
    EXPECT_EQ(saved.saved, 0u);
    EXPECT_FALSE(fs::exists("ARKIV/120ASD12.IND"));
}

}  // namespace
