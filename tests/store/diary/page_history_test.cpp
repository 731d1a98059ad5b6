#include "store/diary/page_history.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/diary/page_store.h"
#include "tests/support/screen_test.h"

namespace {

namespace fs = std::filesystem;
using diary::PageRecord;
using diary::SaveOutcome;

PageRecord page(char seed) {
    PageRecord r;
    for (int i = 0; i < kPageRecordBytes; i += 2) {
        r[i] = static_cast<uint8_t>(seed + (i / 2) % 26);
        r[i + 1] = 0x1F;
    }
    return r;
}

PageRecord blankPage() {
    PageRecord r;
    diary::blankRecord(r.data());
    return r;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

history::Stamp gNow{1997, 9, 5, 12, 30, 15};
history::Stamp fixedClock() {
    return gNow;
}

constexpr const char* kDay = "05091997.dat";

class PageHistory : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        clearFileFaults();
        clearErrorState();
        fs::create_directory(dir / "ARKIV");
        gNow = {1997, 9, 5, 12, 30, 15};
        history::setClock(fixedClock);
        history::setOrigin("velmora");
    }
    void TearDown() override {
        clearFileFaults();
        setFreeSpaceHook(nullptr);
        history::setClock(nullptr);
        history::setOrigin("velmora");
        ScreenTest::TearDown();
    }
    fs::path historyFile() const { return dir / "ARKIV" / "120ASD12.VER"; }
    fs::path archive() const { return dir / "ARKIV" / "120ASD12.DAT"; }
    static SaveOutcome save(const PageRecord& r, const char* key = kDay) {
        return diary::trySaveRecord(key, r);
    }
    static std::vector<diary::PageVersionEntry> versions(const char* key = kDay) {
        std::vector<diary::PageVersionEntry> v;
        EXPECT_EQ(diary::listPageVersions(key, v), 0);
        return v;
    }
    static PageRecord versionRecord(const diary::PageVersionEntry& v) {
        PageRecord r{};
        EXPECT_EQ(diary::readPageVersion(v, r), 0);
        return r;
    }
};

// Each way a stored page is replaced keeps the record it replaced, once, with the time
// and the origin of the replacement.
TEST_F(PageHistory, EveryReplacementKeepsTheReplacedRecord) {
    struct Case {
        const char* name;
        const char* origin;  // who replaces
        bool expectedGiven;  // a visit's save (compares with what it loaded)
    };
    for (const Case c : {Case{"plain save", "velmora", false}, Case{"visit save", "velmora", true},
                         Case{"a tool", "importex", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "ARKIV");
        fs::create_directory(dir / "ARKIV");
        ASSERT_EQ(save(page('a')), SaveOutcome::saved);
        EXPECT_TRUE(versions().empty());  // a new page replaces nothing
        history::setOrigin(c.origin);
        gNow = {2001, 2, 3, 4, 5, 6};
        diary::PageVersion loaded{true, page('a')};
        ASSERT_EQ(diary::trySaveRecord(kDay, page('b'), c.expectedGiven ? &loaded : nullptr),
                  SaveOutcome::saved);
        history::setOrigin("velmora");
        auto v = versions();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].subject, kDay);
        EXPECT_EQ(v[0].origin, c.origin);
        EXPECT_EQ(v[0].when, (history::Stamp{2001, 2, 3, 4, 5, 6}));
        EXPECT_EQ(versionRecord(v[0]), page('a'));
        EXPECT_EQ(fileBytes(historyFile()).size(), 64u + 3200u);
    }
}

TEST_F(PageHistory, NothingIsKeptWhenNothingIsLost) {
    ASSERT_EQ(save(page('a')), SaveOutcome::saved);
    ASSERT_EQ(save(page('a')), SaveOutcome::saved);  // the same content again
    EXPECT_FALSE(fs::exists(historyFile()));
    ASSERT_EQ(save(blankPage(), "06091997.dat"), SaveOutcome::saved);
    ASSERT_EQ(save(page('c'), "06091997.dat"), SaveOutcome::saved);  // over a blank page
    EXPECT_FALSE(fs::exists(historyFile()));
}

// Several saves of one visit and another program's in between: every record replaced is
// kept, newest first, and other days' versions are not the day's.
TEST_F(PageHistory, SavesOfOneVisitKeepEveryReplacedRecordNewestFirst) {
    ASSERT_EQ(save(page('a')), SaveOutcome::saved);  // loaded by the visit
    ASSERT_EQ(save(page('x'), "01011997.dat"), SaveOutcome::saved);
    ASSERT_EQ(save(page('y'), "01011997.dat"), SaveOutcome::saved);  // another day
    gNow.minute = 31;
    ASSERT_EQ(save(page('b')), SaveOutcome::saved);  // the visit's first save
    history::setOrigin("sincrex");
    gNow.minute = 32;
    ASSERT_EQ(save(page('o')), SaveOutcome::saved);  // another program's
    history::setOrigin("velmora");
    gNow.minute = 33;
    ASSERT_EQ(save(page('c')), SaveOutcome::saved);  // the visit saves again (asked first)
    auto v = versions();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(versionRecord(v[0]), page('o'));
    EXPECT_EQ(v[0].when.minute, 33);
    EXPECT_EQ(versionRecord(v[1]), page('b'));
    EXPECT_EQ(v[1].origin, "sincrex");
    EXPECT_EQ(versionRecord(v[2]), page('a'));
    EXPECT_EQ(versions("01011997.dat").size(), 1u);
    std::vector<diary::PageVersionEntry> all;
    ASSERT_EQ(diary::listPageVersions("", all), 0);
    EXPECT_EQ(all.size(), 4u);
}

// What is left of a history after a crash or damage: every whole record is read, a torn
// tail and a damaged record are passed over, and the next append is whole and found.
TEST_F(PageHistory, DamagedOrTruncatedHistoryIsReadAsFarAsItIsWhole) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::size_t listed;  // of the three versions
    };
    const std::vector<Case> cases = {
        {"torn tail", [](std::string& f) { f.resize(f.size() - 100); }, 2},
        {"tail cut in its header", [](std::string& f) { f.resize(f.size() - 3200); }, 2},
        {"garbage after the last", [](std::string& f) { f += std::string(5000, 'z'); }, 3},
        {"a header byte flipped", [](std::string& f) { f[3264 + 20] ^= 1; }, 2},
        {"a page byte flipped", [](std::string& f) { f[3264 + 100] ^= 1; }, 3},
        {"all zeros", [](std::string& f) { f.assign(f.size(), '\0'); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "ARKIV");
        fs::create_directory(dir / "ARKIV");
        for (char s : {'a', 'b', 'c', 'd'}) ASSERT_EQ(save(page(s)), SaveOutcome::saved);
        std::string bytes = fileBytes(historyFile());
        c.damage(bytes);
        std::ofstream(historyFile(), std::ios::binary | std::ios::trunc) << bytes;
        auto v = versions();
        EXPECT_EQ(v.size(), c.listed);
        int readable = 0;
        for (const auto& e : v) {
            PageRecord r;
            if (diary::readPageVersion(e, r) == 0) ++readable;
        }
        // A record whose page bytes are damaged is listed but never handed out.
        EXPECT_EQ(readable, std::string(c.name) == "a page byte flipped" ? 2 : c.listed);
        // The page still loads and saves, and what this save replaces is found.
        PageRecord loaded;
        diary::PageFound found;
        ASSERT_EQ(diary::tryLoadRecord(kDay, loaded, found), 0);
        ASSERT_EQ(save(page('e')), SaveOutcome::saved);
        auto after = versions();
        ASSERT_EQ(after.size(), c.listed + 1);
        EXPECT_EQ(versionRecord(after[0]), page('d'));
        EXPECT_EQ(fileBytes(historyFile()).size() % 3264, 0u);
    }
}

// A history that cannot be written stops the save before the store is touched; the
// caller may then save without it. Too little room refuses with the disk-space error.
TEST_F(PageHistory, UnwritableHistoryWritesNothingUnlessToldToGoWithoutIt) {
    struct Case {
        const char* name;
        FileFault fault;
        SaveOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"write error", {FileOp::write, "120ASD12.VER", EIO}, SaveOutcome::historyUnwritable},
        {"read-only", {FileOp::open, "120ASD12.VER", EROFS}, SaveOutcome::historyUnwritable},
        {"refused", {FileOp::open, "120ASD12.VER", EACCES}, SaveOutcome::historyUnwritable},
        {"sync fails", {FileOp::sync, "120ASD12.VER", EIO}, SaveOutcome::historyUnwritable},
        {"old page unreadable", {FileOp::read, "120ASD12.DAT", EIO}, SaveOutcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "ARKIV");
        fs::create_directory(dir / "ARKIV");
        ASSERT_EQ(save(page('a')), SaveOutcome::saved);
        ASSERT_EQ(save(page('b')), SaveOutcome::saved);
        const std::string stored = fileBytes(archive()), kept = fileBytes(historyFile());
        injectFileFault(c.fault);
        EXPECT_EQ(save(page('c')), c.outcome);
        clearFileFaults();
        EXPECT_EQ(fileBytes(archive()), stored);
        EXPECT_EQ(fileBytes(historyFile()), kept);
        EXPECT_EQ(diary::trySaveRecord(kDay, page('c'), nullptr, diary::KeepReplaced::no),
                  SaveOutcome::saved);
        EXPECT_EQ(fileBytes(historyFile()), kept);
    }
    // Room for the page but not for the version it replaces.
    setFreeSpaceHook([] { return int64_t{3000}; });
    const std::string stored = fileBytes(archive());
    EXPECT_EQ(save(page('d')), SaveOutcome::failed);
    EXPECT_EQ(errorState.errorNumber, 23);
    EXPECT_EQ(fileBytes(archive()), stored);
}

// A save killed before any one of its writes leaves the replaced record in the store or
// in the history, never in neither.
TEST_F(PageHistory, KillAtAnyWriteKeepsTheOldPageSomewhere) {
    struct Point {
        FileOp op;
        const char* file;
        int skip;
    };
    std::vector<Point> points;
    for (int skip : {0, 1, 799, 800, 1600, 3199}) points.push_back({FileOp::write, "DAT", skip});
    points.push_back({FileOp::write, "VER", 0});
    points.push_back({FileOp::flush, "", 0});
    for (int skip : {0, 1}) points.push_back({FileOp::sync, "", skip});  // history, store
    for (const Point& p : points) {
        SCOPED_TRACE(std::string(p.file) + " " + std::to_string(static_cast<int>(p.op)) + " " +
                     std::to_string(p.skip));
        fs::remove_all(dir / "ARKIV");
        fs::create_directory(dir / "ARKIV");
        ASSERT_EQ(save(page('a')), SaveOutcome::saved);
        ASSERT_EQ(save(page('b')), SaveOutcome::saved);  // a history exists: 'a' in it
        pid_t pid = fork();
        if (pid == 0) {
            // The hook runs where the failing call would have written: the process ends
            // there, as a kill would end it.
            setCriticalErrorHook([](uint16_t, uint16_t) { _exit(3); });
            injectFileFault({p.op, p.file, EIO, p.skip});
            _exit(save(page('c')) == SaveOutcome::saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        PageRecord stored;
        diary::PageFound found;
        const bool inStore = diary::tryLoadRecord(kDay, stored, found) == 0 && stored == page('b');
        bool inHistory = false;
        for (const auto& v : versions()) {
            PageRecord r;
            inHistory = inHistory || (diary::readPageVersion(v, r) == 0 && r == page('b'));
        }
        EXPECT_EQ(WEXITSTATUS(status), 3);  // ended at that write
        EXPECT_TRUE(inStore || inHistory);
    }
}

// Removing a version rewrites the file without it; one already gone changes nothing.
TEST_F(PageHistory, RemovingAVersionLeavesTheOthers) {
    for (char s : {'a', 'b', 'c', 'd'}) ASSERT_EQ(save(page(s)), SaveOutcome::saved);
    auto v = versions();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(diary::removePageVersion(v[1]), 0);  // 'b'
    auto after = versions();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(versionRecord(after[0]), page('c'));
    EXPECT_EQ(versionRecord(after[1]), page('a'));
    EXPECT_EQ(diary::removePageVersion(v[1]), 1);
    EXPECT_EQ(versions().size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "ARKIV" / "120ASD12.VEN"));
}

// Two programs appending at once: every record whole, none lost.
TEST_F(PageHistory, ConcurrentAppendsNeverInterleave) {
    constexpr int kEach = 40;
    std::vector<pid_t> pids;
    for (char who : {'p', 'q', 'r'}) {
        pid_t pid = fork();
        if (pid == 0) {
            const std::string origin(1, who);
            for (int i = 0; i < kEach; ++i)
                if (diary::appendPageVersion(kDay, page(who), origin) !=
                    history::AppendResult::appended)
                    _exit(1);
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto v = versions();
    ASSERT_EQ(v.size(), 3u * kEach);
    for (const auto& e : v) EXPECT_EQ(versionRecord(e), page(e.origin[0]));
}

TEST(HistoryHeader, FormatsAndParsesItsFields) {
    PageRecord r = page('a');
    const history::Item item{"05091997.dat", {1997, 9, 5, 23, 59, 60}, "importex", r.data()};
    uint8_t header[history::kHeaderBytes];
    history::formatHeader(item, diary::kPageHistoryKind, header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 46),
              "PAG105091997.dat19970905235960importex        ");
    history::Entry e;
    ASSERT_TRUE(history::parseHeader(header, diary::kPageHistoryKind, e));
    EXPECT_EQ(e.subject, "05091997.dat");
    EXPECT_EQ(e.origin, "importex");
    EXPECT_EQ(e.payloadCrc, history::crc32Of(r.data(), r.size()));
    const history::Kind other{"RUB1", kPageRecordBytes};
    EXPECT_FALSE(history::parseHeader(header, other, e));
    header[20] = 'x';  // a digit of the time, with the check mended: still refused
    uint32_t crc = history::crc32Of(header, 60);
    for (int i = 0; i < 4; ++i) header[60 + i] = static_cast<uint8_t>(crc >> (8 * i));
    EXPECT_FALSE(history::parseHeader(header, diary::kPageHistoryKind, e));
}

}  // namespace
