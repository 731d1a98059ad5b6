// Saves cut short anywhere: killed at a call, failed at a call, or cut by a power failure
// after any prefix of their writes. Whatever happened, the store and the book read back
// afterwards are byte for byte what they were before the save or what the save makes
// of them, nothing else.
#include "store/diary/save_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/terminal/exit_paths.h"
#include "store/book/book_history.h"
#include "store/book/book_store.h"
#include "store/diary/month_scan.h"
#include "store/diary/page_batch.h"
#include "store/diary/page_history.h"
#include "store/diary/page_recovery.h"
#include "store/diary/page_store.h"
#include "store/diary/store_search.h"
#include "store/store_lock.h"
#include "tests/support/lock_holder.h"
#include "tests/support/screen_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using diary::PageRecord;
using diary::SaveOutcome;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

PageRecord page(char seed) {
    PageRecord r;
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i % 2 ? 0x10 + (seed + i) % 0x60 : seed + i % 26);
    return r;
}

AddressRecord person(const char* surname) {
    AddressRecord r = blankRecord();
    setField(r, field::surname, surname);
    return r;
}

// What the tests compare: every file of ARKIV that holds data, by name. The journal and
// the new book files of a killed writer hold nothing a reader takes.
using Snapshot = std::map<std::string, Bytes>;

Snapshot snapshot() {
    Snapshot s;
    for (const char* name : {"120ASD12.IND", "120ASD12.DAT", "120asd12.rub"})
        if (fs::exists(fs::path("ARKIV") / name)) s[name] = readBytes(fs::path("ARKIV") / name);
    return s;
}

// An empty file is no store and no book, as an absent one.
bool sameData(Snapshot a, Snapshot b) {
    std::erase_if(a, [](const auto& e) { return e.second.empty(); });
    std::erase_if(b, [](const auto& e) { return e.second.empty(); });
    return a == b;
}

// One kind of save on a store and book set up by `prepare`.
struct Scenario {
    const char* name;
    std::function<void()> prepare;
    std::function<bool()> save;  // true: it reports success
};

constexpr const char* kDay = "05091997.dat";

void storePages(std::initializer_list<std::pair<const char*, char>> pages) {
    for (auto [key, seed] : pages)
        ASSERT_EQ(diary::trySaveRecord(key, page(seed), nullptr, diary::KeepReplaced::no),
                  SaveOutcome::saved);
}

PageRecord blankPage() {
    PageRecord r;
    diary::blankRecord(r.data());
    return r;
}

// Many pages saved as one: new ones, ones replacing a page with text (kept in the
// history) and a blank one (kept in the journal), one identical, a key given twice.
bool saveBatch(std::initializer_list<std::pair<const char*, PageRecord>> pages) {
    std::vector<diary::PageToSave> batch;
    for (const auto& [key, record] : pages) batch.push_back({key, record});
    const diary::PagesSaved saved = diary::trySaveRecords(batch);
    return saved.outcome == SaveOutcome::saved && saved.saved == batch.size();
}

const Scenario kScenarios[] = {
    {"new page",
     [] {
         storePages({{"01011997.dat", 'a'}, {"02011997.dat", 'b'}});
     },
     [] { return diary::trySaveRecord(kDay, page('N')) == SaveOutcome::saved; }},
    {"first page of a new store", [] {},
     [] { return diary::trySaveRecord(kDay, page('N')) == SaveOutcome::saved; }},
    {"replace, kept in the history",
     [] {
         storePages({{"01011997.dat", 'a'}, {kDay, 'o'}, {"02011997.dat", 'b'}});
     },
     [] { return diary::trySaveRecord(kDay, page('N')) == SaveOutcome::saved; }},
    {"replace, kept in the journal",
     [] {
         storePages({{"01011997.dat", 'a'}, {kDay, 'o'}, {"02011997.dat", 'b'}});
     },
     [] {
         return diary::trySaveRecord(kDay, page('N'), nullptr, diary::KeepReplaced::no) ==
                SaveOutcome::saved;
     }},
    {"book save",
     [] {
         ASSERT_EQ(writeBookFile({person("Old1"), person("Old2")}), 0);
     },
     [] { return saveVisitChanges({}, {person("New")}).status == 0; }},
    {"book write of an import", [] { ASSERT_EQ(writeBookFile({person("Old")}), 0); },
     [] {
         return writeBookFile({person("New"), person("Old")}) == 0;
     }},
    {"batch into a new store", [] {},
     [] {
         return saveBatch(
             {{kDay, page('N')}, {"06091997.dat", page('M')}, {"01011997.dat", page('L')}});
     }},
    {"batch replacing and adding",
     [] {
         storePages({{"01011997.dat", 'a'}, {kDay, 'o'}, {"02011997.dat", 'b'}});
         ASSERT_EQ(diary::trySaveRecord("03011997.dat", blankPage()), SaveOutcome::saved);
     },
     [] {
         return saveBatch({{"04011997.dat", page('x')},
                           {kDay, page('n')},
                           {"03011997.dat", page('c')},
                           {"02011997.dat", page('b')},
                           {"04011997.dat", page('N')},
                           {"06091997.dat", page('M')},
                           {kDay, page('N')}});
     }},
    // A damaged index names fewer lines than the archive holds records: a new page goes
    // after them all, the index given empty lines up to its own.
    {"new page after CR-only line ends",
     [] {
         storePages({{"01011997.dat", 'a'}, {"02011997.dat", 'b'}, {"03011997.dat", 'c'}});
         std::ofstream("ARKIV/120ASD12.IND", std::ios::binary)
             << "01011997.dat\r02011997.dat\r03011997.dat\r";
     },
     [] { return diary::trySaveRecord(kDay, page('N')) == SaveOutcome::saved; }},
    {"batch after CR-only line ends",
     [] {
         storePages({{"01011997.dat", 'a'}, {"02011997.dat", 'b'}, {"03011997.dat", 'c'}});
         std::ofstream("ARKIV/120ASD12.IND", std::ios::binary)
             << "01011997.dat\r02011997.dat\r03011997.dat\r";
     },
     [] {
         return saveBatch({{kDay, page('N')}, {"06091997.dat", page('M')}});
     }},
};

// Every call of a save that changes what the disk may hold, in order, with what it does.
struct Call {
    FileOp op;
    std::string name, newName;
    int64_t offset;
    Bytes data;
};
std::vector<Call> gCalls;

bool changesTheDisk(FileOp op) {
    return op == FileOp::open || op == FileOp::write || op == FileOp::flush || op == FileOp::sync ||
           op == FileOp::close || op == FileOp::remove || op == FileOp::truncate ||
           op == FileOp::rename;
}

void record(const FileCall& c) {
    if (!changesTheDisk(c.op)) return;
    const char* data = static_cast<const char*>(c.data);
    gCalls.push_back({c.op, std::string(c.name), std::string(c.newName), c.offset,
                      data ? Bytes(data, c.size) : Bytes()});
}

// The points a kill or a failure is tried at: every call but the bytes of one write run,
// of which every 400th is a point (the first always).
std::vector<std::size_t> points(const std::vector<Call>& calls) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        bool inRun = i > 0 && c.op == FileOp::write && calls[i - 1].op == FileOp::write &&
                     calls[i - 1].name == c.name && c.offset == calls[i - 1].offset + 1;
        if (!inRun || c.offset % 400 == 0) out.push_back(i);
    }
    return out;
}

// The device is not asked to sync (a file system that cannot is no failure): these tests
// look at what the calls leave, not at the disk's speed.
void noDeviceSync() {
    injectFileFault({FileOp::sync, "", EINVAL, 0, -1});
}

int gKillAt = -1;
void killAtCall(const FileCall& c) {
    if (changesTheDisk(c.op) && gKillAt-- == 0) raise(SIGKILL);
}

class SaveJournal : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        setFreeSpaceHook([]() -> int64_t { return int64_t{1} << 30; });
        clearFileFaults();
        noDeviceSync();
        setFileCallHook(nullptr);
    }
    void TearDown() override {
        setFileCallHook(nullptr);
        clearFileFaults();
        setFreeSpaceHook(nullptr);
        ScreenTest::TearDown();
    }
    // A fresh ARKIV prepared for s; before: its data.
    Snapshot begin(const Scenario& s) {
        fs::remove_all("ARKIV");
        fs::create_directory("ARKIV");
        s.prepare();
        clearErrorState();
        return snapshot();
    }
    // Runs the save once to its end, recording its calls: the data it leaves.
    Snapshot recordSave(const Scenario& s, Snapshot& before) {
        before = begin(s);
        gCalls.clear();
        setFileCallHook(record);
        EXPECT_TRUE(s.save()) << s.name;
        setFileCallHook(nullptr);
        return snapshot();
    }
    // What the next program sees: its first read of the store (a load of the day, a
    // search or the month's marks, each of which takes back a save cut short) and a read
    // of the book.
    Snapshot afterwards(int firstRead = 0) {
        clearErrorState();
        if (firstRead % 3 == 0) {
            diary::PageFound found;
            PageRecord r;
            diary::tryLoadRecord(kDay, r, found);
        } else if (firstRead % 3 == 1) {
            StoreSearch found;
            searchStore("ARKIV", makePageQuery("a"), found);
        } else {
            DayMarks marks{};
            findMonthPages(marks, 8, 1997);
        }
        std::vector<AddressRecord> book;
        readBookFile(book, kMaxBookFileRecords);
        EXPECT_FALSE(diary::interruptedSavePending());
        return snapshot();
    }
    void expectOldOrNew(const Snapshot& got, const Snapshot& before, const Snapshot& after) {
        EXPECT_TRUE(sameData(got, before) || sameData(got, after));
    }
};

TEST_F(SaveJournal, AKillAtAnyCallLeavesTheOldOrTheNew) {
    for (const Scenario& s : kScenarios) {
        Snapshot before;
        const Snapshot after = recordSave(s, before);
        const std::vector<Call> calls = gCalls;
        for (std::size_t at : points(calls)) {
            SCOPED_TRACE(std::string(s.name) + ", killed at call " + std::to_string(at));
            begin(s);
            pid_t pid = fork();
            if (pid == 0) {
                gKillAt = static_cast<int>(at);
                setFileCallHook(killAtCall);
                s.save();
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status));
            expectOldOrNew(afterwards(static_cast<int>(at)), before, after);
        }
    }
}

// The skip that makes an injected fault meet call `at` of calls: the earlier calls its
// name also matches.
int skipFor(const std::vector<Call>& calls, std::size_t at) {
    auto matches = [&](const Call& c) {
        if (c.op != calls[at].op) return false;
        std::string a = c.name, b = calls[at].name;
        for (auto* t : {&a, &b})
            for (char& ch : *t)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return a.find(b) != std::string::npos;
    };
    int skip = 0;
    for (std::size_t i = 0; i < at; ++i) skip += matches(calls[i]) ? 1 : 0;
    return skip;
}

// A failure at any call: the save reports it and leaves the old data (or, failing only
// after the new data stood whole, the new), and a retry then saves without taking its own
// failed attempt for another program's change.
TEST_F(SaveJournal, AFailureAtAnyCallLeavesTheOldOrTheNewAndTheRetrySaves) {
    for (const Scenario& s : kScenarios) {
        Snapshot before;
        const Snapshot after = recordSave(s, before);
        const std::vector<Call> calls = gCalls;
        for (std::size_t at : points(calls)) {
            const Call& c = calls[at];
            for (int error : {EIO, ENOSPC}) {
                SCOPED_TRACE(std::string(s.name) + ", failed at call " + std::to_string(at) +
                             " on " + c.name + " errno " + std::to_string(error));
                begin(s);
                diary::PageVersion loaded;
                diary::PageFound found;
                loaded.stored = diary::tryLoadRecord(kDay, loaded.record, found) == 0;
                clearFileFaults();
                injectFileFault({c.op, c.name, error, skipFor(calls, at), 1});
                noDeviceSync();
                const bool saved = s.save();
                clearFileFaults();
                noDeviceSync();
                const Snapshot got = snapshot();
                expectOldOrNew(got, before, after);
                if (saved) continue;
                EXPECT_TRUE(sameData(got, before));
                EXPECT_FALSE(diary::interruptedSavePending());
                if (std::string(s.name).rfind("book", 0) == 0) continue;
                clearErrorState();
                EXPECT_EQ(diary::trySaveRecord(kDay, page('N'), &loaded), SaveOutcome::saved);
            }
        }
    }
}

// Applies the first `count` bytes' worth of the recorded changes to the files, as a power
// cut after them would leave the disk (the order of the writes kept).
void replay(const std::vector<Call>& calls, std::size_t whole, std::size_t partBytes) {
    for (std::size_t i = 0; i <= whole && i < calls.size(); ++i) {
        const Call& c = calls[i];
        const std::string path = hostPath(c.name);
        if (c.op == FileOp::write) {
            std::size_t size = i < whole ? c.data.size() : std::min(partBytes, c.data.size());
            if (!fs::exists(path)) std::ofstream(path, std::ios::binary).flush();
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(c.offset);
            f.write(c.data.data(), static_cast<std::streamsize>(size));
        } else if (i < whole && c.op == FileOp::truncate) {
            fs::resize_file(path, static_cast<uintmax_t>(c.offset));
        } else if (i < whole && c.op == FileOp::rename) {
            fs::rename(path, hostPath(c.newName));
        } else if (i < whole && c.op == FileOp::remove) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
}

TEST_F(SaveJournal, EveryPrefixOfTheWritesLeavesTheOldOrTheNew) {
    for (const Scenario& s : kScenarios) {
        Snapshot before;
        const Snapshot after = recordSave(s, before);
        const std::vector<Call> calls = gCalls;
        int states = 0;
        for (std::size_t at : points(calls)) {
            const Call& c = calls[at];
            std::vector<std::size_t> parts{0};
            if (c.op == FileOp::write && c.data.size() > 1) parts.push_back(c.data.size() / 2);
            for (std::size_t part : parts) {
                SCOPED_TRACE(std::string(s.name) + ", cut in call " + std::to_string(at) +
                             " after " + std::to_string(part) + " bytes");
                begin(s);
                replay(calls, at, part);
                expectOldOrNew(afterwards(states), before, after);
                ++states;
            }
        }
        EXPECT_GE(states, 8) << s.name;
    }
}

// A save slowed at every sync (a slow disk, a network file system) while the end signals
// come: the first one's grace runs out and a second one comes during the save, which still
// ends whole; the program then ends of the signal.
int gReadyPipe = -1;
void slowSyncs(const FileCall& c) {
    if (c.op != FileOp::sync) return;
    if (gReadyPipe >= 0) {
        char byte = 1;
        if (write(gReadyPipe, &byte, 1) != 1) _exit(2);
        gReadyPipe = -1;
    }
    timespec rest{0, 700 * 1000 * 1000};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

TEST_F(SaveJournal, EndSignalsDuringASlowSaveWaitUntilItIsWhole) {
    begin(kScenarios[3]);  // a stored page replaced
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        terminal::installSignalHandlers();
        terminal::setTaken(true);
        gReadyPipe = ready[1];
        setFileCallHook(slowSyncs);
        diary::trySaveRecord(kDay, page('N'), nullptr, diary::KeepReplaced::no);
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the save has begun to sync
    close(ready[0]);
    kill(pid, SIGTERM);
    timespec gap{0, 100 * 1000 * 1000};
    nanosleep(&gap, nullptr);
    kill(pid, SIGTERM);  // a second one, which would end the program at once
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    PageRecord stored;
    diary::PageFound found;
    EXPECT_FALSE(diary::interruptedSavePending());
    ASSERT_EQ(diary::tryLoadRecord(kDay, stored, found), 0);
    EXPECT_EQ(stored, page('N'));
}

// The new book file of a writer killed before its rename is taken away by the next save;
// one whose writer still runs is left alone, and neither is ever read as a book.
TEST_F(SaveJournal, ANewBookFileLeftByADeadWriterGoesWithTheNextSave) {
    begin(kScenarios[4]);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const fs::path stale = fs::path("ARKIV") / ("120asd12.new-" + std::to_string(dead) + "-1");
    const fs::path running =
        fs::path("ARKIV") / ("120asd12.new-" + std::to_string(getppid()) + "-1");
    for (const fs::path& p : {stale, running}) std::ofstream(p, std::ios::binary) << "x";
    ASSERT_EQ(writeBookFile({person("New")}), 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    std::vector<AddressRecord> book;
    ASSERT_EQ(readBookFile(book, kMaxBookFileRecords), 1);
    EXPECT_EQ(book.size(), 1u);
}

// A file system whose fsync answers that it cannot sync (files and directory alike) has
// still taken every write: each save stands and reports success.
TEST_F(SaveJournal, AFileSystemThatCannotSyncStillSaves) {
    for (int unsupported : {EINVAL, ENOTSUP}) {
        for (const Scenario& s : kScenarios) {
            SCOPED_TRACE(std::string(s.name) + " errno " + std::to_string(unsupported));
            Snapshot before;
            const Snapshot after = recordSave(s, before);
            begin(s);
            clearFileFaults();
            injectFileFault({FileOp::sync, "", unsupported, 0, -1});
            EXPECT_TRUE(s.save());
            EXPECT_FALSE(errorState.hardError);
            EXPECT_TRUE(sameData(snapshot(), after));
        }
    }
}

// Whatever writes beside the store holds the lock too: with another program holding it
// past the wait, the history and the kept copies of pages write nothing.
TEST_F(SaveJournal, NoWriterBesideTheStoreWritesWithoutTheLock) {
    begin(kScenarios[2]);
    setStoreLockWaitMs(50);
    LockHolder other(fs::current_path() / "ARKIV", true);
    ASSERT_TRUE(other.held());
    const Snapshot before = snapshot();
    const AddressRecord gone = person("Gone");
    const struct {
        const char* what;
        std::function<bool()> refused;
    } writers[] = {
        {"page version",
         [] { return diary::appendPageVersion(kDay, page('v')) == history::AppendResult::failed; }},
        {"book entries",
         [&] {
             return appendBookEntries({&gone, 1}) == history::AppendResult::failed;
         }},
        {"recovered page", [] { return diary::keepRecoveredPage(kDay, page('r')) == -1; }},
        {"dropped recovered pages", [] { return diary::dropRecoveredPages(kDay) == -1; }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        EXPECT_TRUE(w.refused());
    }
    EXPECT_EQ(snapshot(), before);
    for (const auto& e : fs::directory_iterator("ARKIV"))
        EXPECT_TRUE(e.path().filename() != "120ASD12.VER" && e.path().filename() != "120asd12.cnc")
            << e.path();
    setStoreLockWaitMs(kDefaultStoreLockWaitMs);
}

// A journal left behind, and pages added since by a program that did not look at it: the
// journal no longer describes the store, and taking it back would lose those pages.
TEST_F(SaveJournal, AJournalThatNoLongerFitsTheStoreIsDropped) {
    begin(kScenarios[0]);
    diary::SaveIntent intent;
    intent.key = kDay;
    intent.indexExisted = intent.archiveExisted = true;
    intent.indexLength = 2 * 14;
    intent.archiveLength = intent.recordOffset = 2 * kPageRecordBytes;
    ASSERT_EQ(diary::beginSave(intent), 0);
    clearErrorState();
    // Two pages added as a writer that knows no journal adds them.
    std::ofstream("ARKIV/120ASD12.IND", std::ios::binary | std::ios::app)
        << "03011997.dat\r\n04011997.dat\r\n";
    const PageRecord c = page('c'), d = page('d');
    std::ofstream("ARKIV/120ASD12.DAT", std::ios::binary | std::ios::app)
        << Bytes(c.begin(), c.end()) << Bytes(d.begin(), d.end());
    ASSERT_TRUE(diary::interruptedSavePending());
    PageRecord r;
    diary::PageFound found;
    ASSERT_EQ(diary::tryLoadRecord("04011997.dat", r, found), 0);
    EXPECT_EQ(r, page('d'));
    EXPECT_FALSE(diary::interruptedSavePending());
    EXPECT_EQ(fs::file_size("ARKIV/120ASD12.DAT"), 4u * kPageRecordBytes);
}

// A journal as a version before the index limit wrote it (zeros there): a new page cut
// short after its line and record is still taken back.
TEST_F(SaveJournal, AnOlderJournalOfANewPageIsStillTakenBack) {
    const Snapshot before = begin(kScenarios[0]);
    diary::SaveIntent intent;
    intent.key = kDay;
    intent.indexExisted = intent.archiveExisted = true;
    intent.indexLength = 2 * 14;
    intent.archiveLength = intent.recordOffset = 2 * kPageRecordBytes;
    ASSERT_EQ(diary::beginSave(intent), 0);
    const Bytes journal = readBytes("ARKIV/120ASD12.JNL");
    ASSERT_EQ(journal.size(), 64u);
    EXPECT_EQ(journal.substr(50, 10), Bytes(10, '\0'));
    std::ofstream("ARKIV/120ASD12.IND", std::ios::binary | std::ios::app) << kDay << "\r\n";
    const PageRecord n = page('N');
    std::ofstream("ARKIV/120ASD12.DAT", std::ios::binary | std::ios::app)
        << Bytes(n.begin(), n.end());
    EXPECT_TRUE(sameData(afterwards(), before));
}

}  // namespace
