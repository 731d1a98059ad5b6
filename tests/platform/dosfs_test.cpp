/*
 * Exercises a DOS-style file layer against a real Linux directory, pairing DOS names, modes and
 * error numbers with host files, locks and errno values. Most tests drive a DosFile or a free
 * function, then check the result twice: through the layer's return value and lastDosError(), and
 * from outside through std::filesystem, plain streams or flock(). Failures are staged with
 * injected faults, special files such as /dev/full, or the headless printer switch. A hook
 * installed by the fixture records critical errors in one global list, so a test that looks at
 * that list relies on it being cleared before the step it measures.
 */
#include "platform/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/buffer.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_test.h"

namespace fs = std::filesystem;

namespace {

// The two values handed to the critical error hook, kept in the order they arrived so a test can
// check both the kind of device and the kind of failure.
struct HookCall {
    uint16_t ax, di;
};
// Global because the hook is a plain function with no object to store into. Cases that count calls
// clear it first, otherwise earlier ones would be counted too.
std::vector<HookCall> gCalls;
void recordHook(uint16_t ax, uint16_t di) {
    gCalls.push_back({ax, di});
}

// Relative names in these tests resolve against the current directory, and the checks look under
// dir, so both must be the same place throughout a test.
class DosFsTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gCalls.clear();
        // Installed after the list is emptied, so each test starts with no recorded calls.
        setCriticalErrorHook(recordHook);
    }
    void TearDown() override {
        // Removed before the base class cleans up, so nothing that happens during cleanup is
        // recorded.
        setCriticalErrorHook(nullptr);
        ScreenTest::TearDown();
    }
    // The stream is a temporary: it is closed at the end of the statement, so the bytes are in the
    // file before the next step of the test opens it.
    static void writeFile(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads around DosFile, so it shows what has reached the host file and not what still sits in
    // a DosFile's buffer. A file that cannot be opened gives an empty string.
    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DosFsTest, NamesMatchExistingComponentsWithoutRegardToCase) {
    fs::create_directory(dir / "ARKIV");
    writeFile(dir / "ARKIV" / "120ASD12.DAT", "x");
    EXPECT_EQ(hostPath("arkiv\\120asd12.dat"), "ARKIV/120ASD12.DAT");
    EXPECT_EQ(hostPath("ARKIV\\120ASD12.DAT"), "ARKIV/120ASD12.DAT");
    EXPECT_EQ(hostPath("Arkiv\\New.Txt"), "ARKIV/New.Txt");  // new components as given
    // The first component matches nothing, so the rest is kept as given too; the backslashes still
    // become slashes.
    EXPECT_EQ(hostPath("nuova\\Sotto\\f.txt"), "nuova/Sotto/f.txt");
    EXPECT_EQ(hostPath("arkiv/120asd12.dat"), "ARKIV/120ASD12.DAT");
    // A leading dot survives and the trailing separator is dropped.
    EXPECT_EQ(hostPath(".\\arkiv\\"), "./ARKIV");
    EXPECT_EQ(hostPath(""), ".");
    EXPECT_EQ(hostPath((dir / "arkiv").string()), (dir / "ARKIV").string());
    EXPECT_TRUE(fileExists("arkiv\\120ASD12.dat"));
    // Ignoring case does not loosen the rest of the name: another extension is another file.
    EXPECT_FALSE(fileExists("arkiv\\120ASD12.ind"));
}

TEST_F(DosFsTest, ExactMatchWinsOverAnotherCase) {
    fs::create_directory(dir / "ARKIV");
    // Needs a host file system that tells case apart, since both directories must exist at once
    // for the exact match to have a rival.
    fs::create_directory(dir / "arkiv");
    EXPECT_EQ(hostPath("arkiv"), "arkiv");
    EXPECT_EQ(hostPath("ARKIV"), "ARKIV");
}

TEST_F(DosFsTest, WritingCreatesTheFileWithTheNameAsGiven) {
    fs::create_directory(dir / "ARKIV");
    {
        DosFile f;
        // The directory is found as ARKIV while the new file keeps its lower-case name, so a path
        // can mix a matched part with a part as given.
        ASSERT_EQ(f.open("arkiv\\120asd12.rub", FileMode::writeBinary), 0);
        ASSERT_EQ(f.writeText("abc"), 0);
        ASSERT_EQ(f.close(), 0);
    }
    EXPECT_EQ(readFile(dir / "ARKIV" / "120asd12.rub"), "abc");
    EXPECT_FALSE(fs::exists(dir / "arkiv"));
    EXPECT_EQ(makeDirectory("Nuova"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "Nuova"));
    // The host itself would accept this name beside Nuova. The failure shows that an existing name
    // in another case counts as the same directory.
    EXPECT_EQ(makeDirectory("nuova"), -1);
    EXPECT_EQ(lastDosError(), 35);  // it exists already
    EXPECT_EQ(deleteFile("ARKIV\\120ASD12.RUB"), 0);
    EXPECT_FALSE(fs::exists(dir / "ARKIV" / "120asd12.rub"));
    // The directory is still there and the file is gone, hence 2; the next deletion lacks the
    // directory as well and gives 3.
    EXPECT_EQ(deleteFile("ARKIV\\120ASD12.RUB"), -1);
    EXPECT_EQ(lastDosError(), 2);
    // A missing directory on the way is a missing path, as for opening.
    EXPECT_EQ(deleteFile("NESSUNA\\120ASD12.TMP"), -1);
    EXPECT_EQ(lastDosError(), 3);
    // Parents are not created on the way: the call fails and, as checked below, leaves nothing
    // behind.
    EXPECT_EQ(makeDirectory("NESSUNA\\SOTTO"), -1);
    EXPECT_EQ(lastDosError(), 3);
    EXPECT_FALSE(fs::exists(dir / "NESSUNA"));
}

TEST_F(DosFsTest, HostErrorsBecomeDosNumbers) {
    struct Case {
        int hostErrno;
        bool writing;
        int dos;
    };
    // The writing flag decides the number for EPIPE, which is 24 when writing and 25 when reading.
    for (Case c : {Case{ENOENT, false, 2},
                   {ENOTDIR, false, 3},
                   {EMFILE, false, 4},
                   {ENFILE, true, 4},
                   {EACCES, true, 5},
                   {EPERM, true, 5},
                   {EISDIR, false, 5},
                   {EBADF, false, 6},
                   {ENOMEM, false, 8},
                   {ENOSPC, true, 24},
                   {EDQUOT, true, 24},
                   {EEXIST, true, 35},
                   {EPIPE, true, 24},
                   {EPIPE, false, 25}}) {
        EXPECT_EQ(dosErrorFromHost(c.hostErrno, c.writing), c.dos) << c.hostErrno;
    }
    EXPECT_TRUE(gCalls.empty());  // none of these is a hardware failure
}

TEST_F(DosFsTest, HardwareFailuresCallTheHookAndGiveAccessDenied) {
    struct Case {
        int hostErrno;
        bool writing, device;
        uint16_t ax, di;
    };
    // The first value passed to the hook separates disk files (2) from a device (0x8000). The
    // second follows the errno, and for EIO also the direction: 10 when writing, 11 when reading.
    for (Case c : {Case{EROFS, true, false, 2, 0},
                   {ENXIO, false, false, 2, 2},
                   {ENODEV, true, false, 2, 2},
                   {ENOMEDIUM, false, false, 2, 2},
                   {EIO, true, false, 2, 10},
                   {EIO, false, false, 2, 11},
                   {ENXIO, true, true, 0x8000, 2},
                   {EIO, true, true, 0x8000, 10}}) {
        SCOPED_TRACE(c.hostErrno);
        gCalls.clear();
        EXPECT_EQ(dosErrorFromHost(c.hostErrno, c.writing, c.device), 5);
        // Asserted, not just expected, because the next lines index the first element.
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].ax, c.ax);
        EXPECT_EQ(gCalls[0].di, c.di);
    }
    setCriticalErrorHook(nullptr);
    EXPECT_EQ(dosErrorFromHost(EROFS, true), 5);  // no hook: still a failed call
}

TEST_F(DosFsTest, MissingFileAndMissingDirectory) {
    DosFile f;
    // The host reports ENOENT both for a missing file and for a missing directory before it. The
    // layer has to tell them apart: the same call gives 3 here and 2 once ARKIV exists.
    EXPECT_EQ(f.open("ARKIV\\120ASD12.IND", FileMode::readText), -1);
    EXPECT_EQ(lastDosError(), 3);
    fs::create_directory(dir / "ARKIV");
    EXPECT_EQ(f.open("ARKIV\\120ASD12.IND", FileMode::readText), -1);
    EXPECT_EQ(lastDosError(), 2);
    EXPECT_FALSE(f.isOpen());
    writeFile(dir / "ARKIV" / "x", "");
    // An existing file is refused even when it is empty.
    EXPECT_EQ(f.open("ARKIV\\x", FileMode::createExclusive), -1);
    EXPECT_EQ(lastDosError(), 35);
}

// What stands in a data file's place and is no regular file is refused at once: a FIFO
// would block open() and a device would read for ever. The alarm fails a test that hangs.
TEST_F(DosFsTest, OnlyRegularFilesOpenForReadingUpdatingOrAppending) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "cartella");
    // A link to itself: following it ends in a host error, not in a file.
    fs::create_symlink("anello", dir / "anello");
    fs::create_symlink("/dev/zero", dir / "zero");
    // SIGALRM ends the whole process by default, so the alarm must be cancelled once the calls
    // that might hang are over.
    alarm(10);
    for (const char* name : {"fifo", "cartella", "anello", "zero"}) {
        for (FileMode mode : {FileMode::readText, FileMode::readBinary, FileMode::updateBinary,
                              FileMode::appendText, FileMode::appendBinary}) {
            DosFile f;
            EXPECT_EQ(f.open(name, mode), -1) << name << " " << static_cast<int>(mode);
            EXPECT_EQ(lastDosError(), kDosAccessDenied) << name << " " << static_cast<int>(mode);
            EXPECT_FALSE(f.isOpen());
        }
    }
    // A new file may be a device (an export to /dev/null); a FIFO nobody reads is refused
    // instead of waiting for a reader.
    DosFile f;
    // On the host, a non-blocking open of a FIFO without a reader fails with ENXIO, which the
    // hardware table above sends to the hook. The empty list checked below requires that this
    // refusal does not go that way.
    EXPECT_EQ(f.open("fifo", FileMode::writeBinary), -1);
    EXPECT_EQ(lastDosError(), kDosAccessDenied);
    EXPECT_EQ(f.open("/dev/null", FileMode::writeText), 0);
    EXPECT_EQ(f.writeText("x"), 0);
    EXPECT_EQ(f.close(), 0);
    alarm(0);
    EXPECT_TRUE(gCalls.empty());  // none of this is a hardware failure
    // A regular file reads as before, blocking reads and all.
    writeFile(dir / "dati", "abc");
    ASSERT_EQ(f.open("dati", FileMode::readBinary), 0);
    char buf[8];
    EXPECT_EQ(f.read(buf, sizeof buf), 3);
}

// A fault bound to an offset meets only the read or write that covers that byte.
TEST_F(DosFsTest, FaultAtAnOffsetMeetsTheCallCoveringIt) {
    writeFile(dir / "dati", "0123456789");
    // After the errno come the calls to skip, the number of failures, and the offset: no skips,
    // one failure, at byte 9.
    injectFileFault({FileOp::read, "dati", EACCES, 0, 1, 9});
    DosFile f;
    ASSERT_EQ(f.open("dati", FileMode::readBinary), 0);
    char buf[4];
    EXPECT_EQ(f.read(buf, 4), 4);  // bytes 0-3
    EXPECT_EQ(f.read(buf, 4), 4);  // 4-7
    EXPECT_EQ(f.getByte(), '8');
    EXPECT_EQ(f.getByte(), -1);  // byte 9
    EXPECT_EQ(lastDosError(), kDosAccessDenied);
    // Positions the stream explicitly, so the retry does not depend on where the failed read left
    // it.
    ASSERT_EQ(f.seek(9), 0);
    EXPECT_EQ(f.getByte(), '9');  // spent
}

// readAt reads where it is told, leaves the stream's position alone, sees bytes still in
// a writer's buffer, and meets a fault bound to its own offset.
TEST_F(DosFsTest, ReadAtAnOffset) {
    writeFile(dir / "dati", "0123456789");
    DosFile f;
    ASSERT_EQ(f.open("dati", FileMode::updateBinary), 0);
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 2), 2);
    // Eight bytes are asked for, but from offset 6 of a ten-byte file four remain.
    EXPECT_EQ(f.readAt(6, buf, sizeof buf), 4);  // short at the end
    EXPECT_EQ(std::string(buf, 4), "6789");
    // Starting exactly at the end gives 0, not a failure.
    EXPECT_EQ(f.readAt(10, buf, 1), 0);
    EXPECT_EQ(f.getByte(), '2');  // the stream goes on where it was
    ASSERT_EQ(f.seek(4), 0);
    ASSERT_EQ(f.write("ab", 2), 0);  // still in the buffer
    // Bytes 3 to 6: '3' and '6' come from the file, with the unflushed 'a' and 'b' between them.
    EXPECT_EQ(f.readAt(3, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "3ab6");
    injectFileFault({FileOp::read, "dati", EACCES, 0, 1, 8});
    EXPECT_EQ(f.readAt(0, buf, 4), 4);  // bytes 0-3: not the fault's
    // The read covers bytes 7 and 8, so it meets the fault at 8 although it starts before it.
    EXPECT_EQ(f.readAt(7, buf, 2), -1);
    EXPECT_EQ(lastDosError(), kDosAccessDenied);
    EXPECT_EQ(f.readAt(7, buf, 2), 2);  // spent
    // A negative offset is refused rather than taken as a distance from the end.
    EXPECT_EQ(f.readAt(-1, buf, 1), -1);
}

TEST_F(DosFsTest, SyncReachesTheDeviceOrFails) {
    DosFile f;
    ASSERT_EQ(f.open("dati", FileMode::writeBinary), 0);
    ASSERT_EQ(f.writeText("abc"), 0);
    EXPECT_EQ(f.sync(), 0);
    // Read while f is still open, so the bytes got there through sync() and not through close().
    EXPECT_EQ(readFile(dir / "dati"), "abc");  // flushed
    injectFileFault({FileOp::sync, "dati", ENOSPC});
    EXPECT_EQ(f.sync(), -1);
    EXPECT_EQ(lastDosError(), kDosWriteError);
    injectFileFault({FileOp::sync, "dati", EIO});
    EXPECT_EQ(f.sync(), -1);
    // The list was not cleared after the ENOSPC failure, so a count of one also shows that a full
    // disk did not reach the hook.
    ASSERT_EQ(gCalls.size(), 1u);  // a write fault on the current drive
    EXPECT_EQ(gCalls[0].di, kCriticalWriteFault);
    EXPECT_EQ(syncDirectory("."), 0);
    EXPECT_EQ(syncDirectory("manca"), -1);
    // A file system that cannot sync has still written the data: no failure, no hook.
    for (int unsupported : {EINVAL, ENOTSUP}) {
        injectFileFault({FileOp::sync, "dati", unsupported});
        EXPECT_EQ(f.sync(), 0);
        injectFileFault({FileOp::sync, ".", unsupported});
        EXPECT_EQ(syncDirectory("."), 0);
    }
    // Still the one call from EIO: the unsupported syncs added none.
    EXPECT_EQ(gCalls.size(), 1u);
}

// Offsets past 4 GiB are positions, not wrapped numbers.
TEST_F(DosFsTest, SeekAndSizeBeyondFourGibibytes) {
    DosFile f;
    ASSERT_EQ(f.open("grande", FileMode::writeBinary), 0);
    // This is 4294969600. Cut to 32 bits it would be 2304, the offset read back below.
    constexpr int64_t kFar = (int64_t{1} << 32) + 2304;
    ASSERT_EQ(f.seek(kFar), 0);
    ASSERT_EQ(f.putByte('z'), 0);  // a sparse file: nothing before it takes room
    EXPECT_EQ(f.size(), kFar + 1);
    EXPECT_EQ(f.position(), kFar + 1);
    ASSERT_EQ(f.close(), 0);
    ASSERT_EQ(f.open("grande", FileMode::readBinary), 0);
    ASSERT_EQ(f.seek(2304), 0);
    // A wrapped seek would have put the 'z' here; a zero shows the byte lies in the hole.
    EXPECT_EQ(f.getByte(), 0);
    ASSERT_EQ(f.seek(kFar), 0);
    EXPECT_EQ(f.getByte(), 'z');
}

TEST_F(DosFsTest, ReadLineAcceptsCrLfAndBareLf) {
    // Covers both line ends, an empty line, and a last line with no end at all, which must still
    // be returned.
    writeFile(dir / "t.txt", "uno\r\ndue\n\r\n0123456789abcdefghij\r\nultima");
    DosFile f;
    ASSERT_EQ(f.open("T.TXT", FileMode::readText), 0);
    std::vector<std::string> lines;
    std::string line;
    int r;
    while ((r = f.readLine(line)) == 1) lines.push_back(line);
    // Zero means the loop stopped at the end of the file; a read failure would have stopped it
    // too, with another value.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"uno", "due", "", "0123456789abcdefghij", "ultima"}));
    // Asking again after the end gives 0 again and empties the string, so the last line cannot be
    // mistaken for a new one.
    EXPECT_EQ(f.readLine(line), 0);
    EXPECT_EQ(line, "");
}

TEST_F(DosFsTest, ReadLineKeepsBytesAndAnInnerCarriageReturn) {
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop. Of the eight bytes, the last two are the line end, leaving six.
    writeFile(dir / "t.txt", std::string("a\rb\x85\x00z\r\n", 8));
    DosFile f;
    ASSERT_EQ(f.open("t.txt", FileMode::readBinary), 0);
    std::string line;
    ASSERT_EQ(f.readLine(line), 1);
    EXPECT_EQ(line, std::string("a\rb\x85\x00z", 6));
}

TEST_F(DosFsTest, FileOperationsRoundTrip) {
    DosFile f;
    ASSERT_EQ(f.open("dati.bin", FileMode::writeBinary), 0);
    ASSERT_EQ(f.write("0123456789", 10), 0);
    ASSERT_EQ(f.putByte('X'), 0);
    EXPECT_EQ(f.size(), 11);
    ASSERT_EQ(f.close(), 0);
    // Update mode keeps the eleven bytes already there, which the overwrite at offset 3 and the
    // full read depend on.
    ASSERT_EQ(f.open("DATI.BIN", FileMode::updateBinary), 0);
    ASSERT_EQ(f.seek(3), 0);
    ASSERT_EQ(f.write("ab", 2), 0);
    ASSERT_EQ(f.seek(0), 0);
    char buf[20];
    EXPECT_EQ(f.read(buf, sizeof buf), 11);
    EXPECT_EQ(std::string(buf, 11), "012ab56789X");
    // The end and a failure both return -1 here, so a caller has to look at lastDosError() to tell
    // them apart.
    EXPECT_EQ(f.getByte(), -1);
    EXPECT_EQ(lastDosError(), 0);  // the end is not an error
    // Cuts the file to "012a", to which the append below adds its "!".
    ASSERT_EQ(f.truncate(4), 0);
    EXPECT_EQ(f.size(), 4);
    ASSERT_EQ(f.close(), 0);
    ASSERT_EQ(f.open("dati.bin", FileMode::appendBinary), 0);
    ASSERT_EQ(f.writeText("!"), 0);
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(readFile(dir / "dati.bin"), "012a!");
    EXPECT_EQ(f.close(), 0);  // closing twice is harmless
    // A closed DosFile fails with 6, the number the table above gives for EBADF.
    EXPECT_EQ(f.write("x", 1), -1);
    EXPECT_EQ(lastDosError(), 6);
}

TEST_F(DosFsTest, InjectedFaultsSkipThenFailThenAreSpent) {
    // The fault's name and the opened name differ in case and still match. Two writes pass, two
    // fail, and the rest pass.
    injectFileFault({FileOp::write, "120ASD12.dat", ENOSPC, 2, 2});
    DosFile f;
    ASSERT_EQ(f.open("120asd12.DAT", FileMode::writeBinary), 0);
    std::vector<int> results;
    for (int i = 0; i < 6; ++i) results.push_back(f.write("x", 1));
    EXPECT_EQ(results, (std::vector<int>{0, 0, -1, -1, 0, 0}));
    f.close();
    // Four of the six writes succeeded, and the refused ones left no bytes behind.
    EXPECT_EQ(readFile(dir / "120asd12.DAT"), "xxxx");
    // Another name is never hit; times -1 fails for ever.
    injectFileFault({FileOp::open, "pagina", EACCES, 0, -1});
    DosFile g;
    EXPECT_EQ(g.open("altro.txt", FileMode::writeText), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.open("PAGINA.TXT", FileMode::writeText), -1);
        EXPECT_EQ(lastDosError(), 5);
    }
    // A fault with times -1 does not run out, so it has to be cleared before the name can be
    // opened.
    clearFileFaults();
    EXPECT_EQ(g.open("PAGINA.TXT", FileMode::writeText), 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(DosFsTest, InjectedHardwareFaultsReachTheHook) {
    struct Case {
        FileOp op;
        int hostErrno;
        uint16_t di;
    };
    writeFile(dir / "f.dat", "abc");
    for (Case c : {Case{FileOp::open, EROFS, 0},
                   {FileOp::write, EIO, 10},
                   {FileOp::read, EIO, 11},
                   {FileOp::flush, EIO, 10},
                   {FileOp::close, ENXIO, 2},
                   {FileOp::remove, EROFS, 0},
                   {FileOp::mkdir, EROFS, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.op));
        gCalls.clear();
        // The bare "f" matches both f.dat and fnew, so one fault form serves the file cases and
        // the directory case.
        injectFileFault({c.op, "f", c.hostErrno});
        int r = 0;
        DosFile f;
        switch (c.op) {
            case FileOp::open:
                r = f.open("f.dat", FileMode::writeBinary);
                break;
            case FileOp::write:
                // The result is left unchecked because the fault is bound to another operation.
                // Were the open to fail, the write would give error 6 and the check below would
                // catch it.
                f.open("f.dat", FileMode::appendBinary);
                r = f.write("x", 1);
                break;
            case FileOp::read: {
                f.open("f.dat", FileMode::readBinary);
                std::string line;
                r = f.readLine(line);
                break;
            }
            case FileOp::flush:
                f.open("f.dat", FileMode::appendBinary);
                // Nothing has been written yet, so the fault has to be met even with an empty
                // buffer.
                r = f.flush();
                break;
            case FileOp::close:
                f.open("f.dat", FileMode::appendBinary);
                r = f.close();
                break;
            case FileOp::remove:
                r = deleteFile("f.dat");
                break;
            case FileOp::mkdir:
                r = makeDirectory("fnew");
                break;
            default:
                break;
        }
        EXPECT_EQ(r, -1);
        EXPECT_EQ(lastDosError(), 5);
        // Counted while f still exists, so its destructor, which runs at the end of the round,
        // cannot add to the figure.
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].ax, 2);
        EXPECT_EQ(gCalls[0].di, c.di);
        clearFileFaults();
    }
    // The refused deletion left the file in place.
    EXPECT_TRUE(fs::exists(dir / "f.dat"));
}

TEST_F(DosFsTest, FullDiskIsAWriteErrorToTheEnd) {
    // /dev/full refuses every write with ENOSPC, as a full file system does.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Large enough for the write itself to reach the device; the three bytes of the other cases
    // wait in the buffer until flush or close.
    const std::string big(10000, 'x');
    struct Case {
        const char* name;
        bool bigWrite, flushFirst;
    };
    for (Case c : {Case{"unbuffered write", true, false},
                   {"buffered write, flush", false, true},
                   {"buffered write, close", false, false}}) {
        SCOPED_TRACE(c.name);
        gCalls.clear();
        {
            DosFile f;
            ASSERT_EQ(f.open("/dev/full", FileMode::writeBinary), 0);
            if (c.bigWrite) {
                EXPECT_EQ(f.write(big.data(), big.size()), -1);
                EXPECT_EQ(lastDosError(), 24);
            } else {
                // Succeeds on a full device because the bytes are still buffered, so success here
                // does not mean the data is stored.
                ASSERT_EQ(f.write("abc", 3), 0);
                if (c.flushFirst) {
                    EXPECT_EQ(f.flush(), -1);
                    EXPECT_EQ(lastDosError(), 24);
                }
            }
            // Fails in all three cases, also after an earlier call already reported the error, so
            // a caller that checks just close() still learns of the loss.
            EXPECT_EQ(f.close(), -1);
            EXPECT_EQ(lastDosError(), 24);
        }
        EXPECT_TRUE(gCalls.empty());  // no hardware failure on the way
    }
    {
        // Left to the destructor after the failed write: still no hardware failure.
        gCalls.clear();
        // Destroyed at the end of this block without a close(), so the check that follows covers
        // the destructor's own cleanup.
        DosFile f;
        ASSERT_EQ(f.open("/dev/full", FileMode::writeBinary), 0);
        EXPECT_EQ(f.write(big.data(), big.size()), -1);
    }
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(DosFsTest, PrinterTakesThePageOrIsNotReady) {
    DosFile p;
    ASSERT_EQ(p.open("LPT1", FileMode::writeText), 0);
    ASSERT_EQ(p.writeText("pagina\r\n"), 0);
    ASSERT_EQ(p.close(), 0);
    // Compared after close(), with the text reaching the printer unchanged, line end included.
    EXPECT_EQ(headless::printed(), "pagina\r\n");
    EXPECT_FALSE(fs::exists(dir / "LPT1"));
    EXPECT_TRUE(gCalls.empty());

    headless::setPrinterOnline(false);
    EXPECT_EQ(p.open("lpt1", FileMode::writeText), -1);
    EXPECT_EQ(lastDosError(), 5);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].ax, 0x8000);  // not a disk
    EXPECT_EQ(gCalls[0].di, 2);       // not ready
}

TEST_F(DosFsTest, PrinterThatDropsThePageFailsOnClose) {
    DosFile p;
    ASSERT_EQ(p.open("lpt1", FileMode::writeText), 0);
    // The result is ignored: the point is the loss reported by close() when the printer goes away
    // after accepting the text.
    p.writeText("x");
    headless::setPrinterOnline(false);
    EXPECT_EQ(p.close(), -1);
    EXPECT_EQ(lastDosError(), 5);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].ax, 0x8000);
}

TEST_F(DosFsTest, Lpt1IsOnlyThePrinterForWriting) {
    EXPECT_TRUE(isPrinterName("Lpt1"));
    EXPECT_FALSE(isPrinterName("lpt1.txt"));
    EXPECT_FALSE(isPrinterName("lpt"));
    DosFile f;
    // With no file of that name in the current directory, reading fails as for any missing file,
    // without calling on the printer.
    EXPECT_EQ(f.open("lpt1", FileMode::readText), -1);  // reading looks for a file
    EXPECT_EQ(lastDosError(), 2);
}

TEST_F(DosFsTest, DirLockIsExclusiveForWritersAndSharedForReaders) {
    fs::create_directory(dir / "ARKIV");
    // flock() locks belong to the open file description, so this second open of the directory
    // competes with DirLock although both are in one process. LOCK_NB makes each probe answer at
    // once instead of waiting.
    int probe = ::open((dir / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    {
        DirLock writer;
        ASSERT_EQ(writer.lock("arkiv", true), 0);
        EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0);  // nobody else gets in
        writer.unlock();
        EXPECT_EQ(flock(probe, LOCK_SH | LOCK_NB), 0);
        flock(probe, LOCK_UN);
    }
    {
        DirLock reader;
        ASSERT_EQ(reader.lock("ARKIV", false), 0);
        EXPECT_EQ(flock(probe, LOCK_SH | LOCK_NB), 0);  // readers share
        flock(probe, LOCK_UN);
        EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);  // a writer waits
    }
    // The reader was never unlocked explicitly: its destructor released the lock at the end of the
    // block.
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);  // released when the lock goes
    ::close(probe);
    DirLock missing;
    EXPECT_EQ(missing.lock("nessuna", true), -1);
}

// Released, the lock is anyone's; taken again on the directory kept open, it excludes as
// before, and a holder meanwhile makes the retake busy.
TEST_F(DosFsTest, DirLockReleasedAndTakenAgain) {
    fs::create_directory(dir / "ARKIV");
    int probe = ::open((dir / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    DirLock reader;
    // The second argument bounds the wait; the first asks for an exclusive lock when true.
    EXPECT_EQ(reader.relock(false, 0), -1);  // nothing open yet
    ASSERT_EQ(reader.lock("ARKIV", false), 0);
    reader.release();
    // Unlike a fresh lock(), a later relock() needs no path, because release() gives up the lock
    // and keeps the directory open.
    EXPECT_TRUE(reader.isOpen());
    ASSERT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);  // a writer gets in between
    EXPECT_EQ(reader.relock(false, 30), -1);
    EXPECT_TRUE(reader.busy());
    flock(probe, LOCK_UN);
    // After the failed retake the same object can be locked again by name.
    ASSERT_EQ(reader.lock("ARKIV", false), 0);
    reader.release();
    ASSERT_EQ(reader.relock(false, 0), 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);  // held again
    ::close(probe);
}

TEST_F(DosFsTest, DirLockGivesUpOnAHolderThatNeverLetsGo) {
    fs::create_directory(dir / "ARKIV");
    int holder = ::open((dir / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);  // e.g. a stopped process
    DirLock reader;
    // Shared and exclusive requests both end with -1 after their wait, where an unbounded one
    // would hang the test.
    EXPECT_EQ(reader.lock("ARKIV", false, 50), -1);
    DirLock writer;
    EXPECT_EQ(writer.lock("ARKIV", true, 50), -1);
    EXPECT_TRUE(reader.busy() && writer.busy());
    flock(holder, LOCK_UN);
    EXPECT_EQ(writer.lock("ARKIV", true, 50), 0);  // free again: taken at once
    EXPECT_FALSE(writer.busy());
    ::close(holder);
    // Both failures return -1, so busy() is what tells a caller whether trying again later makes
    // sense.
    EXPECT_EQ(writer.lock("nessuna", true, 50), -1);  // no directory is not another holder
    EXPECT_FALSE(writer.busy());
}

TEST_F(DosFsTest, FreeSpaceHookAndHostFigure) {
    headless::setFreeSpace(12345);
    EXPECT_EQ(hostFreeBytes("ARKIV"), 12345);
    // A negative figure withdraws the override, so the numbers below come from the host.
    headless::setFreeSpace(-1);
    EXPECT_GT(hostFreeBytes("ARKIV"), 0);  // missing: the current directory's figure
    EXPECT_GT(hostFreeBytes("."), 0);
}

TEST(Buffers, RefusedOnRequestAfterSkips) {
    // Two refusals after one request let through: the calls below succeed, fail, fail and succeed.
    refuseBuffers(2, 1);
    EXPECT_NE(obtainBuffer(16), nullptr);
    EXPECT_EQ(obtainBuffer(16), nullptr);
    EXPECT_EQ(obtainBuffer(16), nullptr);
    EXPECT_NE(obtainBuffer(4096), nullptr);
    // The setting outlives the test and this suite has no fixture to reset it, so it is cleared
    // here before other tests ask for buffers.
    refuseBuffers(0);
}

}  // namespace
