#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "diary/editor/page_retry.h"
#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/input.h"
#include "store/diary/store_format.h"
#include "store/store_lock.h"
#include "tests/support/lock_holder.h"
#include "tests/support/screen_test.h"

namespace {

using Bytes = std::string;

Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A recognisable record: every cell its own character and colour, from a seed.
Bytes pageImage(char seed) {
    Bytes record(kPageRecordBytes, '\0');
    for (int i = 0; i < kPageRecordBytes; i += 2) {
        record[i] = static_cast<char>(seed + (i / 2) % 26);
        record[i + 1] = static_cast<char>(0x10 + (i / 2 + seed) % 0x60);
    }
    return record;
}

// Writes a record image into screen rows 4 to 23.
void showPage(const Bytes& record) {
    auto& cells = videoMemory().cells;
    for (int i = 0; i < kPageRecordBytes / 2; ++i) {
        Cell& cell = cells[kPageFirstRow - 1 + i / 80][i % 80];
        cell.ch = static_cast<uint8_t>(record[2 * i]);
        cell.attr = static_cast<uint8_t>(record[2 * i + 1]);
    }
}

Bytes screenPage() {
    Bytes out;
    auto& cells = videoMemory().cells;
    for (int row = kPageFirstRow; row <= kPageLastRow; ++row)
        for (const Cell& cell : cells[row - 1]) {
            out += static_cast<char>(cell.ch);
            out += static_cast<char>(cell.attr);
        }
    return out;
}

// The editor's way through the store: a load puts the record on rows 4-23, a save stores
// them. found: what the last load found.
diary::PageFound found;
int loadPage(std::string_view key) {
    diary::PageRecord record;
    int result = diary::loadRecord(key, record, found);
    if (result == 0) restoreRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
    return result;
}
diary::PageRecord rowsOnScreen() {
    diary::PageRecord record;
    saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
    return record;
}
int savePage(std::string_view key) {
    return diary::saveRecord(key, rowsOnScreen()) == diary::SaveOutcome::saved ? 0 : -1;
}
int trySavePage(std::string_view key) {
    return diary::trySaveRecord(key, rowsOnScreen()) == diary::SaveOutcome::saved ? 0 : -1;
}

Bytes indexOf(std::initializer_list<const char*> keys) {
    Bytes out;
    for (const char* key : keys) out += std::string(key) + "\r\n";
    return out;
}

std::string screenText() {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += headless::rowText(row) + "\n";
    return all;
}

class PageStore : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        clearFileFaults();
        clearErrorState();
        found = diary::PageFound{};
        std::filesystem::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        clearFileFaults();
        refuseBuffers(0);
        ScreenTest::TearDown();
    }
    std::filesystem::path index() const { return dir / "ARKIV" / "120ASD12.IND"; }
    std::filesystem::path archive() const { return dir / "ARKIV" / "120ASD12.DAT"; }
    void store(std::initializer_list<const char*> keys, const Bytes& records) {
        writeFile(index(), indexOf(keys));
        writeFile(archive(), records);
    }
    // The editor's way: load the day, put the page on the screen, save it.
    int editAndSave(const char* key, const Bytes& page) {
        loadPage(key);
        showPage(page);
        return savePage(key);
    }
    // Expects a dialog showing these texts (cut to the 32 characters a line holds), and
    // closes it with Enter.
    void expectDialog(std::vector<std::string> texts) {
        headless::action([texts] {
            std::string screen = screenText();
            for (const auto& text : texts) {
                std::string shown = firstCharacters(text, 32);
                EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
            }
        });
        headless::key(13);
    }
    static std::string firstCharacters(const std::string& utf8, size_t count) {
        size_t i = 0;
        for (size_t n = 0; i < utf8.size() && n < count; ++n) {
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
        return utf8.substr(0, i);
    }
};

TEST_F(PageStore, FirstUseCreatesBothFiles) {
    EXPECT_EQ(loadPage("05091997.dat"), -1);  // no dialog: the script is empty
    EXPECT_FALSE(found.stored);
    EXPECT_EQ(found.offset, 0);
    Bytes page = pageImage('A');
    showPage(page);
    EXPECT_EQ(savePage("05091997.dat"), 0);
    EXPECT_EQ(fileBytes(index()), "05091997.dat\r\n");
    EXPECT_EQ(fileBytes(archive()), page);
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV" / "120ASD12.TMP"));
}

TEST_F(PageStore, NewPageSavedTwiceAppendsOnceThenReplaces) {
    store({"01011997.dat"}, pageImage('a'));
    EXPECT_EQ(loadPage("05091997.dat"), -1);
    EXPECT_EQ(found.offset, 3200);
    showPage(pageImage('B'));
    ASSERT_EQ(savePage("05091997.dat"), 0);
    showPage(pageImage('C'));
    ASSERT_EQ(savePage("05091997.dat"), 0);
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "05091997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('C'));
}

TEST_F(PageStore, ReplacementKeepsTheFirstPlace) {
    ASSERT_EQ(editAndSave("10031997.dat", pageImage('a')), 0);
    ASSERT_EQ(editAndSave("02011997.dat", pageImage('b')), 0);
    ASSERT_EQ(editAndSave("10031997.dat", pageImage('c')), 0);
    EXPECT_EQ(fileBytes(index()), indexOf({"10031997.dat", "02011997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('c') + pageImage('b'));
}

TEST_F(PageStore, LoadCopiesTheRecordOntoRowsFourToTwentyThree) {
    store({"10031997.dat", "02011997.dat", "05021997.dat"},
          pageImage('a') + pageImage('b') + pageImage('c'));
    Cell above = videoMemory().cells[2][5], below = videoMemory().cells[23][5];
    EXPECT_EQ(loadPage("02011997.dat"), 0);
    EXPECT_TRUE(found.stored);
    EXPECT_EQ(found.offset, 3200);
    EXPECT_EQ(screenPage(), pageImage('b'));
    EXPECT_EQ(videoMemory().cells[2][5], above);
    EXPECT_EQ(videoMemory().cells[23][5], below);
}

TEST_F(PageStore, KeysCompareExactly) {
    store({"01021997.dat"}, pageImage('a'));
    for (const char* key : {"1021997.dat", "01021997.DAT", "01021997.da"}) {
        EXPECT_EQ(loadPage(key), -1) << key;
        EXPECT_FALSE(found.stored) << key;
        EXPECT_EQ(found.offset, 3200) << key;
    }
    EXPECT_EQ(loadPage("01021997.dat"), 0);
}

TEST_F(PageStore, BareLineFeedsCountOnce) {
    writeFile(index(), "10031997.dat\n02011997.dat\n05021997.dat\n");
    writeFile(archive(), pageImage('a') + pageImage('b') + pageImage('c'));
    EXPECT_EQ(loadPage("05021997.dat"), 0);
    EXPECT_EQ(found.offset, 6400);
    EXPECT_EQ(screenPage(), pageImage('c'));
}

TEST_F(PageStore, ShortRecordLoadsTheRestAsBlankPageCells) {
    Bytes cut = pageImage('a').substr(0, 1001);
    store({"10031997.dat"}, cut);
    showPage(pageImage('z'));  // whatever the screen held before
    EXPECT_EQ(loadPage("10031997.dat"), 0);
    Bytes expected = cut;
    for (int i = 1001; i < kPageRecordBytes; ++i) expected += (i % 2 == 0) ? '\x20' : '\x1f';
    EXPECT_EQ(screenPage(), expected);
}

TEST_F(PageStore, FreeSpaceLimitIsFourThousandBytes) {
    headless::setFreeSpace(3999);
    showPage(pageImage('a'));
    expectDialog({"Errore software", "errore: spazio disco insufficiente."});
    EXPECT_EQ(savePage("05091997.dat"), -1);
    expectScriptDone();
    EXPECT_FALSE(std::filesystem::exists(index()));
    EXPECT_FALSE(std::filesystem::exists(archive()));

    headless::setFreeSpace(4000);
    EXPECT_EQ(savePage("05091997.dat"), 0);
    EXPECT_EQ(fileBytes(archive()), pageImage('a'));
}

TEST_F(PageStore, WriteProtectedDiskAsksAgainAndSiRepeats) {
    injectFileFault({FileOp::open, "120asd12.tmp", EROFS, 0, 2});
    showPage(pageImage('a'));
    for (int i = 0; i < 2; ++i)
        expectDialog({"Errore hardware", "Drive C:", "protetto da scrittura. Riprovo?"});
    EXPECT_EQ(savePage("05091997.dat"), 0);  // SI twice, then the disk is writable
    expectScriptDone();
    EXPECT_EQ(fileBytes(archive()), pageImage('a'));
}

TEST_F(PageStore, WriteProtectedDiskAndNoWritesNothing) {
    injectFileFault({FileOp::open, "120asd12.tmp", EROFS, 0, -1});
    showPage(pageImage('a'));
    headless::action(
        [] { EXPECT_NE(screenText().find("protetto da scrittura. Riprovo?"), std::string::npos); });
    headless::keys({key::right, key::enter});  // NO
    EXPECT_EQ(savePage("05091997.dat"), -1);
    expectScriptDone();
    EXPECT_FALSE(std::filesystem::exists(index()));
    EXPECT_FALSE(std::filesystem::exists(archive()));
    EXPECT_EQ(errorState.hardError, 0);
}

TEST_F(PageStore, DriveNotReadyWhileLoadingAsksAgain) {
    store({"01011997.dat"}, pageImage('a'));
    injectFileFault({FileOp::open, "120asd12.ind", ENXIO, 0, 1});
    expectDialog({"Errore hardware", "Drive C:", "dispositivo non pronto. Riprovo?"});
    EXPECT_EQ(loadPage("01011997.dat"), 0);  // SI, and the drive answers
    expectScriptDone();
    EXPECT_EQ(screenPage(), pageImage('a'));

    injectFileFault({FileOp::open, "120asd12.dat", ENXIO, 0, 1});
    headless::keys({key::right, key::enter});  // NO
    showPage(pageImage('z'));
    EXPECT_EQ(loadPage("01011997.dat"), -1);
    expectScriptDone();
    EXPECT_EQ(screenPage(), pageImage('z'));
}

TEST_F(PageStore, MissingArchiveIsOneSoftwareError) {
    writeFile(index(), indexOf({"05091997.dat"}));
    expectDialog({"Errore software", "ARKIV\\120ASD12.DAT", "errore: file non trovato."});
    EXPECT_EQ(loadPage("05091997.dat"), -1);
    expectScriptDone();
}

// Whatever stands in a store file's place that is no regular file (a FIFO would block,
// /dev/zero read for ever, a symlink loop looked like no index) is reported by name,
// for a load and a save alike, and nothing is written.
TEST_F(PageStore, NonRegularFileInPlaceOfAStoreFileIsReported) {
    enum Kind { fifo, directory, loop, device };
    alarm(20);
    for (bool inIndex : {true, false}) {
        for (Kind kind : {fifo, directory, loop, device}) {
            std::filesystem::remove_all(dir / "ARKIV");
            std::filesystem::create_directory(dir / "ARKIV");
            store({"01011997.dat"}, pageImage('a'));
            std::filesystem::path target = inIndex ? index() : archive();
            std::filesystem::remove(target);
            switch (kind) {
                case fifo:
                    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
                    break;
                case directory:
                    std::filesystem::create_directory(target);
                    break;
                case loop:
                    std::filesystem::create_symlink(target.filename(), target);
                    break;
                case device:
                    std::filesystem::create_symlink("/dev/zero", target);
                    break;
            }
            std::string name = inIndex ? "ARKIV\\120ASD12.IND" : "ARKIV\\120ASD12.DAT";
            SCOPED_TRACE(name + " kind " + std::to_string(kind));
            expectDialog({"Errore software", name, "errore: accesso negato."});
            EXPECT_EQ(loadPage("01011997.dat"), -1);
            showPage(pageImage('N'));
            expectDialog({"Errore software", name, "errore: accesso negato."});
            EXPECT_EQ(savePage("01011997.dat"), -1);
            expectScriptDone();
            std::filesystem::path other = inIndex ? archive() : index();
            EXPECT_EQ(fileBytes(other), inIndex ? pageImage('a') : indexOf({"01011997.dat"}));
        }
    }
    alarm(0);
}

// An index of `lines` lines whose first two name records 0 and 1, and an archive holding
// exactly `records` records (sparse: only the first two take room).
void bigStore(const std::filesystem::path& index, const std::filesystem::path& archive,
              int64_t lines, int64_t records) {
    Bytes text = indexOf({"01011997.dat", "02011997.dat"});
    text.reserve(static_cast<size_t>(lines) * 14);
    for (int64_t i = 2; i < lines; ++i) text += "00000000.dat\r\n";
    writeFile(index, text);
    writeFile(archive, pageImage('a') + pageImage('b'));
    std::filesystem::resize_file(archive, static_cast<uintmax_t>(records) * kPageRecordBytes);
}

// line x 3200 passes 2^31 at line 671,089 and 2^32 at 1,342,178: a new page there once
// failed to load or overwrote records 0 and 1. Its record now lands at its own offset.
TEST_F(PageStore, RecordOffsetsPastTwoAndFourGibibytes) {
    for (int64_t lines : {int64_t{671089}, int64_t{1342178}}) {
        SCOPED_TRACE(lines);
        bigStore(index(), archive(), lines, lines);
        const int64_t offset = lines * kPageRecordBytes;
        EXPECT_EQ(editAndSave("05091997.dat", pageImage('N')), 0);
        EXPECT_EQ(found.offset, offset);
        EXPECT_EQ(std::filesystem::file_size(archive()), static_cast<uintmax_t>(offset) + 3200);
        std::ifstream in(archive(), std::ios::binary);
        Bytes first(6400, '\0'), last(3200, '\0');
        in.read(first.data(), 6400);
        in.seekg(offset);
        in.read(last.data(), 3200);
        EXPECT_EQ(first, pageImage('a') + pageImage('b'));
        EXPECT_EQ(last, pageImage('N'));
        showPage(pageImage('z'));
        EXPECT_EQ(loadPage("05091997.dat"), 0);
        EXPECT_EQ(screenPage(), pageImage('N'));
        EXPECT_EQ(loadPage("02011997.dat"), 0);
        EXPECT_EQ(screenPage(), pageImage('b'));
    }
}

// A damaged index naming 1,342,178 records beside an archive of two: the new page would
// need 4 GiB of blank records first. On a small file system the save is refused with the
// disk-space message and nothing is written.
TEST_F(PageStore, SaveThatWouldFillTheDiskIsRefused) {
    bigStore(index(), archive(), 1342178, 2);
    Bytes indexBefore = fileBytes(index());
    headless::setFreeSpace(64 << 20);
    showPage(pageImage('N'));
    expectDialog({"Errore software", "errore: spazio disco insufficiente."});
    EXPECT_EQ(savePage("05091997.dat"), -1);
    expectScriptDone();
    EXPECT_EQ(fileBytes(index()), indexBefore);
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('b'));
}

// Replacing a record the archive holds adds nothing: a nearly full disk takes it, as long
// as it has room for the save's journal (its header and the replaced record, 3264 bytes).
// A new page, or one whose record lies past a short archive's end, still needs its bytes.
// Such a disk takes a replacement that keeps nothing (a blank page replaced), but no new
// page and no replacement whose old page goes to the history first.
TEST_F(PageStore, FullDiskTakesAReplacementButNoNewPage) {
    Bytes blank;
    for (int i = 0; i < kPageRecordBytes / 2; ++i) blank += "\x20\x1f";
    store({"01011997.dat", "02011997.dat"}, blank + pageImage('b').substr(0, 100));
    headless::setFreeSpace(3263);  // no room for the journal: nothing written
    loadPage("01011997.dat");
    expectDialog({"errore: spazio disco insufficiente."});
    showPage(pageImage('N'));
    EXPECT_EQ(savePage("01011997.dat"), -1);
    EXPECT_EQ(fileBytes(archive()), blank + pageImage('b').substr(0, 100));
    headless::setFreeSpace(3264);
    EXPECT_EQ(editAndSave("01011997.dat", pageImage('N')), 0);
    for (const char* key : {"05091997.dat", "02011997.dat"}) {
        loadPage(key);
        expectDialog({"errore: spazio disco insufficiente."});
        EXPECT_EQ(savePage(key), -1) << key;
    }
    expectScriptDone();
    EXPECT_EQ(fileBytes(archive()), pageImage('N') + pageImage('b').substr(0, 100));
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "02011997.dat"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV" / "120ASD12.VER"));
    // The room a short record lacks, its version's and the journal's header are what a
    // save of it asks for.
    headless::setFreeSpace(3100 + 3264 + 63);
    loadPage("02011997.dat");
    expectDialog({"errore: spazio disco insufficiente."});
    showPage(pageImage('M'));
    EXPECT_EQ(savePage("02011997.dat"), -1);
    headless::setFreeSpace(3100 + 3264 + 64);
    EXPECT_EQ(editAndSave("02011997.dat", pageImage('M')), 0);
    EXPECT_EQ(fileBytes(archive()), pageImage('N') + pageImage('M'));
}

// A byte of the index that cannot be read is a read error, never taken for the end of a
// line: the save once wrote an empty line, then the key one line too far, and said saved.
TEST_F(PageStore, UnreadableLastIndexByteIsAReadError) {
    store({"01011997.dat", "02011997.dat"}, pageImage('a') + pageImage('b'));
    Bytes indexBefore = fileBytes(index());
    const int64_t last = static_cast<int64_t>(indexBefore.size()) - 1;
    for (bool saving : {true, false}) {
        injectFileFault({FileOp::read, "120asd12.ind", EACCES, 0, -1, last});
        showPage(pageImage('N'));
        expectDialog({"Errore software", "ARKIV\\120ASD12.IND", "errore: errore di lettura."});
        EXPECT_EQ(saving ? savePage("05091997.dat") : loadPage("02011997.dat"), -1) << saving;
        expectScriptDone();
        clearFileFaults();
    }
    EXPECT_EQ(fileBytes(index()), indexBefore);
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('b'));
}

// A save reports success only once index and archive are on the device: a failed fsync
// is a failed save, a hardware one offered again.
TEST_F(PageStore, FailedSyncOfTheArchiveIsAHardErrorOfferedAgain) {
    store({"01011997.dat"}, pageImage('a'));
    injectFileFault({FileOp::sync, "120asd12.dat", EIO});
    showPage(pageImage('N'));
    expectDialog({"Errore hardware", "Drive C:", "scrittura fallita. Riprovo?"});
    EXPECT_EQ(savePage("05091997.dat"), 0);  // SI, and the device takes it
    expectScriptDone();
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "05091997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('N'));
}

// Another program on the same ARKIV, in a process of its own: runs `work` there and
// reports whether it succeeded.
bool inOtherProcess(const std::function<bool()>& work) {
    pid_t pid = fork();
    if (pid == 0) std::_Exit(work() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void ageFile(const std::filesystem::path& path) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The index kept between operations follows what another process does to the store,
// interleaved with this one's loads and saves: appends, a rewrite in place, a new file.
TEST_F(PageStore, KeptIndexFollowsAnotherProcess) {
    store({"01011997.dat", "02011997.dat"}, pageImage('a') + pageImage('b'));
    ageFile(index());
    ASSERT_EQ(loadPage("02011997.dat"), 0);
    EXPECT_EQ(screenPage(), pageImage('b'));

    // It adds a page; this process then adds one after it and finds both.
    ASSERT_TRUE(inOtherProcess([] {
        diary::PageRecord r;
        std::copy_n(pageImage('c').begin(), kPageRecordBytes, r.begin());
        return diary::trySaveRecord("03011997.dat", r) == diary::SaveOutcome::saved;
    }));
    EXPECT_EQ(editAndSave("04011997.dat", pageImage('d')), 0);
    EXPECT_EQ(fileBytes(index()),
              indexOf({"01011997.dat", "02011997.dat", "03011997.dat", "04011997.dat"}));
    ASSERT_EQ(loadPage("03011997.dat"), 0);
    EXPECT_EQ(screenPage(), pageImage('c'));
    EXPECT_EQ(found.offset, 6400);

    // It rewrites the index in place, same size, first two days swapped with their
    // records: a load of this process reads the new places.
    ageFile(index());
    ASSERT_EQ(loadPage("01011997.dat"), 0);  // now read from an old file: trusted
    ASSERT_TRUE(inOtherProcess([this] {
        std::fstream in(index(), std::ios::in | std::ios::out | std::ios::binary);
        in << "02011997.dat\r\n01011997.dat\r\n";
        std::fstream ar(archive(), std::ios::in | std::ios::out | std::ios::binary);
        ar << pageImage('b') << pageImage('a');
        return in.good() && ar.good();
    }));
    ASSERT_EQ(loadPage("01011997.dat"), 0);
    EXPECT_EQ(screenPage(), pageImage('a'));
    EXPECT_EQ(found.offset, 3200);

    // It replaces the index with a file of its own: a save of this process goes by it.
    ASSERT_TRUE(inOtherProcess([this] {
        std::ofstream(dir / "ARKIV" / "nuovo", std::ios::binary) << indexOf({"04011997.dat"});
        std::filesystem::rename(dir / "ARKIV" / "nuovo", index());
        return true;
    }));
    EXPECT_EQ(editAndSave("04011997.dat", pageImage('e')), 0);
    EXPECT_EQ(fileBytes(archive()).substr(0, 3200), pageImage('e'));
    EXPECT_EQ(fileBytes(index()), indexOf({"04011997.dat"}));
}

// What a save compares under the lock with what the visit loaded: the same record saves;
// another record, one that appeared, or one that went makes it write nothing.
TEST_F(PageStore, SaveExpectingALoadedVersionWritesOnlyOverThatVersion) {
    struct Case {
        const char* name;
        bool storedAtLoad;
        bool storedNow;
        char nowSeed;  // the record the store holds now
        diary::SaveOutcome outcome;
    } const cases[] = {
        {"Unchanged", true, true, 'a', diary::SaveOutcome::saved},
        {"ChangedElsewhere", true, true, 'b', diary::SaveOutcome::changedElsewhere},
        {"AppearedElsewhere", false, true, 'b', diary::SaveOutcome::changedElsewhere},
        {"StillAbsent", false, false, 0, diary::SaveOutcome::saved},
        {"GoneElsewhere", true, false, 0, diary::SaveOutcome::changedElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storedNow)
            store({"01011997.dat", "05091997.dat"}, pageImage('z') + pageImage(c.nowSeed));
        else
            store({"01011997.dat"}, pageImage('z'));
        diary::PageVersion loaded;
        loaded.stored = c.storedAtLoad;
        std::copy_n(pageImage('a').begin(), kPageRecordBytes, loaded.record.begin());
        const Bytes indexBefore = fileBytes(index()), archiveBefore = fileBytes(archive());
        showPage(pageImage('N'));
        EXPECT_EQ(diary::trySaveRecord("05091997.dat", rowsOnScreen(), &loaded), c.outcome);
        if (c.outcome == diary::SaveOutcome::saved) {
            ASSERT_EQ(loadPage("05091997.dat"), 0);
            EXPECT_EQ(screenPage(), pageImage('N'));
        } else {
            EXPECT_EQ(fileBytes(index()), indexBefore);
            EXPECT_EQ(fileBytes(archive()), archiveBefore);
        }
    }
}

struct FaultCase {
    const char* name;
    bool newPage;  // adding a page (else replacing one)
    FileFault fault;
    std::vector<std::string> dialog;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFault : public PageStore, public ::testing::WithParamInterface<FaultCase> {};

// Every failure is reported with its file's name, and leaves both files as they were
// (a replacement may leave the record partly written, never resized).
TEST_P(SaveFault, ReportsAndKeepsTheStoreInStep) {
    const FaultCase& c = GetParam();
    store({"01011997.dat"}, pageImage('a'));
    Bytes indexBefore = fileBytes(index());
    const char* key = c.newPage ? "05091997.dat" : "01011997.dat";
    loadPage(key);
    injectFileFault(c.fault);
    showPage(pageImage('N'));
    expectDialog(c.dialog);
    EXPECT_EQ(savePage(key), -1);
    expectScriptDone();
    EXPECT_EQ(fileBytes(index()), indexBefore);
    EXPECT_EQ(fileBytes(archive()).size(), 3200u);
    if (c.newPage) {
        EXPECT_EQ(fileBytes(archive()), pageImage('a'));
    }
    clearFileFaults();
    // Nothing is left behind that would shift the next page.
    EXPECT_EQ(savePage(key), 0);
    EXPECT_EQ(loadPage(key), 0);
    EXPECT_EQ(found.offset, c.newPage ? 3200 : 0);
    EXPECT_EQ(screenPage(), pageImage('N'));
}

const FaultCase kSaveFaults[] = {
    {"IndexAccessDenied",
     true,
     {FileOp::open, "120asd12.ind", EACCES, 1, 1},
     {"Errore software", "ARKIV\\120ASD12.IND", "errore: accesso negato."}},
    {"IndexWriteFails",
     true,
     {FileOp::write, "120asd12.ind", ENOSPC, 3, 1},
     {"ARKIV\\120ASD12.IND", "errore: errore di scrittura."}},
    {"IndexCloseFails",
     true,
     {FileOp::close, "120asd12.ind", ENOSPC, 1, 1},
     {"ARKIV\\120ASD12.IND", "errore: errore di scrittura."}},
    {"RecordWriteFailsAfterIndexLine",
     true,
     {FileOp::write, "120asd12.dat", ENOSPC, 1000, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"RecordFlushFails",
     true,
     {FileOp::flush, "120asd12.dat", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"RecordCloseFails",
     true,
     {FileOp::close, "120asd12.dat", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"ArchiveAccessDenied",
     true,
     {FileOp::open, "120asd12.dat", EACCES, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: accesso negato."}},
    {"ArchiveBufferRefused",
     true,
     {FileOp::buffer, "120asd12.dat", ENOMEM, 0, 1},
     {"errore: non c'\xc3\xa8 abbastanza memoria."}},
    {"IndexSyncFails",
     true,
     {FileOp::sync, "120asd12.ind", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.IND", "errore: errore di scrittura."}},
    {"RecordSyncFails",
     true,
     {FileOp::sync, "120asd12.dat", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"ReplaceSyncFails",
     false,
     {FileOp::sync, "120asd12.dat", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"ReplaceWriteFails",
     false,
     {FileOp::write, "120asd12.dat", ENOSPC, 10, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
    {"ReplaceCloseFails",
     false,
     {FileOp::close, "120asd12.dat", ENOSPC, 0, 1},
     {"ARKIV\\120ASD12.DAT", "errore: errore di scrittura."}},
};

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, ::testing::ValuesIn(kSaveFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageStore, ReadErrorInsideARecordIsAFailure) {
    store({"01011997.dat"}, pageImage('a'));
    injectFileFault({FileOp::read, "120asd12.dat", EBADF, 0, 1, 100});
    expectDialog({"Errore software", "ARKIV\\120ASD12.DAT", "errore: errore di lettura."});
    EXPECT_EQ(loadPage("01011997.dat"), -1);
    expectScriptDone();
}

// A save finds its day's place itself, whatever an earlier load of another day found.
TEST_F(PageStore, SaveAfterALoadOfAnotherDayNeverHitsThatDay) {
    store({"01011997.dat", "02011997.dat"}, pageImage('a') + pageImage('b'));
    ASSERT_EQ(loadPage("01011997.dat"), 0);
    showPage(pageImage('N'));
    EXPECT_EQ(savePage("05091997.dat"), 0);
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "02011997.dat", "05091997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('b') + pageImage('N'));

    EXPECT_EQ(loadPage("09091997.dat"), -1);  // a new day, its record would go at 9600
    showPage(pageImage('M'));
    EXPECT_EQ(savePage("02011997.dat"), 0);
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('M') + pageImage('N'));
    EXPECT_EQ(fileBytes(index()).size(), 3u * 14);
}

TEST_F(PageStore, ShortArchiveStillPutsTheNewRecordAtItsLine) {
    store({"01011997.dat", "02011997.dat"}, pageImage('a') + pageImage('b').substr(0, 99));
    showPage(pageImage('N'));
    EXPECT_EQ(editAndSave("05091997.dat", pageImage('N')), 0);
    Bytes expected = pageImage('a') + pageImage('b').substr(0, 99);
    for (size_t i = expected.size(); i < 6400; ++i) expected += (i % 2 == 0) ? '\x20' : '\x1f';
    EXPECT_EQ(fileBytes(archive()), expected + pageImage('N'));
    showPage(pageImage('z'));
    EXPECT_EQ(loadPage("05091997.dat"), 0);
    EXPECT_EQ(screenPage(), pageImage('N'));
}

TEST_F(PageStore, IndexWithoutFinalLineEndGetsItsLineClosed) {
    writeFile(index(), "01011997.dat\r\n02011997.dat");
    writeFile(archive(), pageImage('a') + pageImage('b'));
    EXPECT_EQ(editAndSave("05091997.dat", pageImage('N')), 0);
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "02011997.dat", "05091997.dat"}));
    EXPECT_EQ(loadPage("05091997.dat"), 0);
    EXPECT_EQ(found.offset, 6400);
}

TEST_F(PageStore, SaveWaitsForAReaderOfTheStore) {
    store({"01011997.dat"}, pageImage('a'));
    showPage(pageImage('N'));
    DirLock reader;
    ASSERT_EQ(reader.lock("ARKIV", false), 0);
    int result = 1;
    std::thread saver([&] { result = trySavePage("05091997.dat"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat"}));  // still waiting
    reader.unlock();
    saver.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('N'));
}

// Another program holds ARKIV past the wait: nothing is written, the dialog says why, and
// SI (the other program having let go meanwhile) saves.
TEST_F(PageStore, AStoreHeldPastTheWaitWritesNothingAndOffersARetry) {
    setStoreLockWaitMs(50);
    store({"01011997.dat"}, pageImage('a'));
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "SI" : "NO");
        LockHolder other(dir / "ARKIV", true);
        ASSERT_TRUE(other.held());
        showPage(pageImage('N'));
        headless::action([&] {
            EXPECT_NE(screenText().find("ARKIV è in uso da un altro"), std::string::npos);
            EXPECT_NE(screenText().find("programma. Riprovo?"), std::string::npos);
            EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat"}));
            if (retry) other.letGo();
        });
        if (retry)
            headless::key(key::enter);
        else
            headless::keys({key::right, key::enter});  // NO
        EXPECT_EQ(savePage("05091997.dat"), retry ? 0 : -1);
        expectScriptDone();
    }
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat", "05091997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('a') + pageImage('N'));
    setStoreLockWaitMs(kDefaultStoreLockWaitMs);
}

TEST_F(PageStore, KeyThatCouldNotBeFoundAgainIsNotStored) {
    store({"01011997.dat"}, pageImage('a'));
    std::string key = pageKey(1, 1, 10000);  // 13 characters
    EXPECT_EQ(loadPage(key), -1);
    showPage(pageImage('b'));
    expectDialog({"Errore software", "errore: valore non valido."});
    EXPECT_EQ(savePage(key), -1);
    expectScriptDone();
    EXPECT_EQ(fileBytes(index()), indexOf({"01011997.dat"}));
    EXPECT_EQ(fileBytes(archive()), pageImage('a'));
}

// ARKIV removed under a running program: the save names the index, whose open failed
// first, and creates nothing.
TEST_F(PageStore, SaveWithoutTheDataDirectoryNamesTheIndex) {
    std::filesystem::remove_all(dir / "ARKIV");
    showPage(pageImage('a'));
    expectDialog({"Errore software", "ARKIV\\120ASD12.IND", "errore: path non trovato."});
    EXPECT_EQ(savePage("05091997.dat"), -1);
    expectScriptDone();
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV"));
}

TEST_F(PageStore, InvalidDriveIsReported) {
    setFreeSpaceHook([]() -> int64_t { return -1; });
    showPage(pageImage('a'));
    expectDialog({"Errore software", "errore: drive non valido."});
    EXPECT_EQ(savePage("05091997.dat"), -1);
    expectScriptDone();
    EXPECT_FALSE(std::filesystem::exists(index()));
}

}  // namespace
