/*
 * Drives askRetry through the headless console and checks the box it draws, the answer it returns
 * and the error state it leaves behind. A test fills the global errorState directly, or makes
 * DosFile fail through an injected fault so that the file layer fills the hardware part. Keys, and
 * an action that reads the screen, are queued before askRetry is called, since the call returns
 * only after the dialog is answered. The last tests check how hook register values and host errno
 * values become the drive and code that askRetry words.
 */
#include "screen/ask_retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/errors/errors_fixture.h"

namespace {

// A line as the box shows it: its cells from column 25 up to the filler after the text.
std::string lineAt(int row, const char* filler) {
    // The text is UTF-8, so a filler such as "═" takes several bytes and is cut off as a whole
    // string, not byte by byte.
    std::string s = headless::textAt(25, row, 32);
    // The size test comes first because the unsigned subtraction would wrap on a shorter string.
    // The filler must not be empty: it would match forever and remove nothing.
    while (s.size() >= std::string(filler).size() &&
           s.compare(s.size() - std::string(filler).size(), std::string::npos, filler) == 0)
        s.erase(s.size() - std::string(filler).size());
    return s;
}

}  // namespace

// Recognises the box by its top left corner in column 23: row 8 for the question, row 9 for the
// plain message. With neither corner present it returns a default ShownDialog. It stands outside
// the unnamed namespaces, so other test sources can link to it.
ShownDialog readDialog() {
    ShownDialog d;
    // 0xC9 is "╔" in CP437. The cast turns it into -55, the signed form of that byte; a plain 201
    // would not match a signed cell.
    bool confirm = charAt(23, 8) == static_cast<int8_t>(0xC9);
    bool message = charAt(23, 9) == static_cast<int8_t>(0xC9);
    if (!confirm && !message) return d;
    d.shown = true;
    d.question = confirm;
    d.title = lineAt(confirm ? 8 : 9, "═");
    d.first = lineAt(11, " ");
    d.second = lineAt(12, " ");
    // 32 characters from column 25: column 57 stays blank, 58 is the border.
    d.linesInside = true;
    // The result is accumulated over both text rows, so one overwritten blank or border cell in
    // either row makes it false.
    for (int row : {11, 12})
        d.linesInside =
            d.linesInside && charAt(57, row) == ' ' && charAt(58, row) == static_cast<int8_t>(0xBA);
    return d;
}

namespace {

// One errorState to set up and the box expected from it. For hardware cases drive 0 is A, and -1
// means no disk drive.
struct RetryCase {
    const char* name;
    bool hard;
    int drive, code, number;
    std::string file;
    std::string title, first, second;  // UTF-8, the lines as askRetry builds them
};

// The box shows the first 32 characters of a line.
std::string shown(const std::string& line) {
    // The cut is made in CP437, where an accented letter is one byte, so 32 counts screen cells.
    // "errore: tentata rimozione della directory corrente." is cut after "della ", and the loop
    // then drops the final blank, as lineAt does on the screen side.
    std::string s = cp437::toUtf8(cp437::fromUtf8(line).substr(0, 32));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class AskRetryExamples : public ErrorsTest, public ::testing::WithParamInterface<RetryCase> {
  protected:
    // Has to run before each askRetry call, because the call is expected to clear the state.
    void setState() {
        const RetryCase& c = GetParam();
        errorState.hardError = c.hard ? 1 : 0;
        errorState.hardErrorDrive = static_cast<int16_t>(c.drive);
        errorState.hardErrorCode = static_cast<uint16_t>(c.code);
        errorState.errorNumber = static_cast<int16_t>(c.number);
        errorState.failedFile = c.file;
    }
};

TEST_P(AskRetryExamples, ShowsTheFailureAndAnswers) {
    const RetryCase& c = GetParam();
    // Each hardware case is answered both ways: SI repeats, NO does not.
    for (bool yes : {true, false}) {
        // A software error has only a message to confirm, so one pass is enough.
        if (!c.hard && !yes) continue;
        SCOPED_TRACE(yes ? "SI" : "NO");
        setState();
        // A copy of the screen to prove that the box puts back what it covered. Only the cells are
        // compared later, not the cursor.
        VideoMemory before = videoMemory();
        ShownDialog seen;
        // Queued ahead of the keys, so the box is read while it is still open.
        headless::action([&] { seen = readDialog(); });
        // SI is selected when the question opens: Enter alone answers 1, and moving right first
        // answers 0.
        if (c.hard && !yes) headless::key(key::right);
        headless::key(key::enter);
        int result = askRetry();
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.question, c.hard);
        EXPECT_EQ(seen.title, shown(c.title));
        EXPECT_EQ(seen.first, shown(c.first));
        EXPECT_EQ(seen.second, shown(c.second));
        EXPECT_TRUE(seen.linesInside);
        EXPECT_EQ(result, c.hard && yes ? 1 : 0);
        expectStateClear();
        expectScriptDone();
        EXPECT_TRUE(videoMemory().cells == before.cells);
    }
}

// The rows fix the order of choice. A hardware error hides any errorNumber; the exact name "lpt1"
// then decides the text whatever the drive and code; otherwise drive -1 gives the device text, and
// other drives give a letter and a reason. In software errors a file name takes the first line,
// and without one the error text moves up and the second line stays blank.
INSTANTIATE_TEST_SUITE_P(
    Table, AskRetryExamples,
    ::testing::Values(RetryCase{"DriveAWriteProtected", true, 0, 0, 0, "", "Errore hardware",
                                "Drive A:", "protetto da scrittura. Riprovo?"},
                      RetryCase{"DriveCNotReady", true, 2, 2, 0, "", "Errore hardware",
                                "Drive C:", "dispositivo non pronto. Riprovo?"},
                      RetryCase{"PrinterOffline", true, -1, 16, 0, "lpt1", "Errore hardware",
                                "Stampante non in linea...", "Riprovo?"},
                      RetryCase{"PrinterWhateverTheCode", true, 2, 0, 0, "lpt1", "Errore hardware",
                                "Stampante non in linea...", "Riprovo?"},
                      RetryCase{"OtherDevice", true, -1, 16, 0, "ARKIV\\120ASD12.DAT",
                                "Errore hardware", "device errore.", "Riprovo?"},
                      RetryCase{"UpperCasePrinterNameIsNotThePrinter", true, -1, 16, 0, "LPT1",
                                "Errore hardware", "device errore.", "Riprovo?"},
                      RetryCase{"HardErrorWinsOverNumber", true, 2, 10, 24, "ARKIV\\120ASD12.DAT",
                                "Errore hardware", "Drive C:", "scrittura fallita. Riprovo?"},
                      RetryCase{"UnknownUnit", true, 1, 1, 0, "", "Errore hardware",
                                "Drive B:", "unità sconosciuta. Riprovo?"},
                      RetryCase{"CodeAbove16", true, 2, 40, 0, "", "Errore hardware",
                                "Drive C:", "errore sconosciuto. Riprovo?"},
                      RetryCase{"NoSpace", false, 0, 0, 23, "", "Errore software",
                                "errore: spazio disco insufficiente.", ""},
                      RetryCase{"PrinterWriteError", false, 0, 0, 24, "lpt1", "Errore software",
                                "lpt1", "errore: errore di scrittura."},
                      RetryCase{"FileNotFound", false, 0, 0, 2, "ARKIV\\120ASD12.DAT",
                                "Errore software", "ARKIV\\120ASD12.DAT",
                                "errore: file non trovato."},
                      RetryCase{"AccessDenied", false, 0, 0, 5, "arkiv\\120asd12.rub",
                                "Errore software", "arkiv\\120asd12.rub",
                                "errore: accesso negato."},
                      RetryCase{"NumberBeyondTheTable", false, 0, 0, 99, "", "Errore software",
                                "errore: errore sconosciuto.", ""},
                      // Lines of any length: the box cuts them to 32 characters.
                      RetryCase{"LongestSoftwareLine", false, 0, 0, 16, "", "Errore software",
                                "errore: tentata rimozione della directory corrente.", ""},
                      RetryCase{"LongFileName", false, 0, 0, 24,
                                "C:\\una\\cartella\\molto\\lunga\\per\\la\\pagina\\esportata.txt",
                                "Errore software",
                                "C:\\una\\cartella\\molto\\lunga\\per\\la\\pagina\\esportata.txt",
                                "errore: errore di scrittura."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorsTest, NothingToReportShowsNothing) {
    errorState.failedFile = "ARKIV\\120ASD12.IND";  // a name alone is no failure
    VideoMemory before = videoMemory();
    EXPECT_EQ(askRetry(), 0);
    EXPECT_TRUE(videoMemory().cells == before.cells);
    expectStateClear();
}

TEST_F(ErrorsTest, QuestionThatCannotOpenCountsAsNo) {
    // Callers repeat on any non-zero answer: a refused dialog must not make them loop.
    errorState.hardError = 1;
    errorState.hardErrorDrive = 2;
    errorState.hardErrorCode = 2;
    // No key is queued: with the dialog refused, askRetry must return without waiting for an
    // answer.
    refuseBuffers(1);
    EXPECT_EQ(askRetry(), 0);
    expectStateClear();
}

TEST_F(ErrorsTest, MessageThatCannotOpenStillClearsTheState) {
    errorState.errorNumber = 8;
    refuseBuffers(1);
    EXPECT_EQ(askRetry(), 0);
    expectStateClear();
}

// Enter, Enter, then Right and Enter answer SI, SI, NO, so the file is tried three times. The
// fault must last through all three opens, or the loop would leave by success.
TEST_F(ErrorsTest, RetryLoopEndsWhenTheUserSaysNo) {
    // The pattern of every file operation: repeat while askRetry answers 1.
    injectFileFault({FileOp::open, "120asd12.dat", ENXIO, 0, -1});
    int attempts = 0;
    headless::keys({key::enter, key::enter, key::right, key::enter});
    for (;;) {
        ++attempts;
        // Cleared before the open, because the open itself may record a hardware error that
        // askRetry needs afterwards.
        clearErrorState();
        DosFile f;
        if (f.open("ARKIV\\120ASD12.DAT", FileMode::readBinary) == 0) break;
        // Stored even after a hardware failure; hardError takes precedence, so the question still
        // appears.
        errorState.errorNumber = static_cast<int16_t>(lastDosError());
        errorState.failedFile = "ARKIV\\120ASD12.DAT";
        if (!askRetry()) break;
    }
    EXPECT_EQ(attempts, 3);
    expectStateClear();
    expectScriptDone();
}

// EACCES leaves hardError at 0, so the DOS number 5 alone selects the message box, which asks
// nothing.
TEST_F(ErrorsTest, RefusedPermissionIsASoftwareError) {
    injectFileFault({FileOp::open, "120asd12.rub", EACCES});
    ShownDialog seen;
    headless::action([&] { seen = readDialog(); });
    headless::key(key::enter);
    clearErrorState();
    DosFile f;
    ASSERT_EQ(f.open("arkiv\\120asd12.rub", FileMode::writeBinary), -1);
    errorState.errorNumber = static_cast<int16_t>(lastDosError());
    errorState.failedFile = "arkiv\\120asd12.rub";
    EXPECT_EQ(errorState.hardError, 0);
    EXPECT_EQ(askRetry(), 0);
    EXPECT_FALSE(seen.question);
    EXPECT_EQ(seen.title, "Errore software");
    EXPECT_EQ(seen.first, "arkiv\\120asd12.rub");
    EXPECT_EQ(seen.second, "errore: accesso negato.");
}

// The test never sets hardError: opening the offline printer must do that. The caller adds only
// the name, which selects the printer text.
TEST_F(ErrorsTest, PrinterOfflineThroughTheFileLayer) {
    headless::setPrinterOnline(false);
    ShownDialog seen;
    headless::action([&] { seen = readDialog(); });
    headless::keys({key::right, key::enter});
    clearErrorState();
    DosFile printer;
    ASSERT_EQ(printer.open("lpt1", FileMode::writeText), -1);
    errorState.failedFile = "lpt1";
    EXPECT_EQ(askRetry(), 0);
    EXPECT_EQ(seen.title, "Errore hardware");
    EXPECT_EQ(seen.first, "Stampante non in linea...");
    EXPECT_EQ(seen.second, "Riprovo?");
}

// Register values given to the hook, and the drive and code it must store.
struct HookCase {
    uint16_t ax, di;
    int drive, code;
};

// With bit 7 of AH clear, the drive is AL and the code is the low byte of DI: AX 0x1A01 with DI
// 0x3F0C gives drive 1, code 12. With the bit set the result is -1 and 16 whatever DI holds. AL is
// taken unsigned, so 0xFF gives 255 and cannot be confused with -1.
TEST_F(ErrorsTest, CriticalErrorHookStoresDriveAndCode) {
    for (HookCase h : {HookCase{0x0000, 0x0000, 0, 0},
                       {0x0002, 0x0002, 2, 2},
                       {0x1A01, 0x3F0C, 1, 12},  // AH without bit 7, DI high byte ignored
                       {0x8000, 0x0002, -1, 16},
                       {0x8002, 0x000A, -1, 16},
                       {0x00FF, 0x00FF, 255, 255}}) {
        SCOPED_TRACE(h.ax);
        clearErrorState();
        // Values other than the cleared ones, so that an overwrite by the hook would show.
        errorState.errorNumber = 5;
        errorState.failedFile = "x";
        onCriticalError(h.ax, h.di);
        EXPECT_EQ(errorState.hardError, 1);
        EXPECT_EQ(errorState.hardErrorDrive, h.drive);
        EXPECT_EQ(errorState.hardErrorCode, h.code);
        EXPECT_EQ(errorState.errorNumber, 5);  // only the hardware part is touched
        EXPECT_EQ(errorState.failedFile, "x");
    }
}

// Each errno must arrive as a hardware error on drive 2 (C:) with its own code, while lastDosError
// stays 5 throughout. EIO depends on the operation: 10 for a write, 11 for a read.
TEST_F(ErrorsTest, HostFailuresReachTheHookAsDosWouldHandThem) {
    struct Case {
        FileOp op;
        int hostErrno;
        FileMode mode;
        int drive, code;
    };
    for (Case c : {Case{FileOp::open, EROFS, FileMode::writeBinary, 2, 0},
                   {FileOp::open, ENXIO, FileMode::readBinary, 2, 2},
                   {FileOp::open, ENOMEDIUM, FileMode::readBinary, 2, 2},
                   {FileOp::write, EIO, FileMode::writeBinary, 2, 10},
                   {FileOp::read, EIO, FileMode::readBinary, 2, 11}}) {
        SCOPED_TRACE(c.hostErrno);
        clearErrorState();
        {
            // The file is created before the fault exists, since an open fault would hit this open
            // too. The block ends the object's life before the file is opened again.
            DosFile make;
            ASSERT_EQ(make.open("dati.bin", FileMode::writeBinary), 0);
            ASSERT_EQ(make.writeText("abc"), 0);
        }
        injectFileFault({c.op, "dati", c.hostErrno});
        DosFile f;
        int r = f.open("dati.bin", c.mode);
        // Open faults already leave r at -1. Read and write faults let the open succeed and show
        // only in the transfer.
        if (r == 0) {
            char buf[3];
            r = c.op == FileOp::write ? f.write("x", 1) : static_cast<int>(f.read(buf, 3));
        }
        EXPECT_EQ(r, -1);
        EXPECT_EQ(lastDosError(), 5);
        EXPECT_EQ(errorState.hardError, 1);
        EXPECT_EQ(errorState.hardErrorDrive, c.drive);
        EXPECT_EQ(errorState.hardErrorCode, c.code);
        // Without this the fault could still be active when the next case creates its file.
        clearFileFaults();
    }
}

}  // namespace
