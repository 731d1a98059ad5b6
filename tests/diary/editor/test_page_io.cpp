// Saving, rereading, printing, exporting and leaving, against stores and files that the
// tests build, the recording printer, and scripted answers to the dialogs.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diary/editor/editor.h"
#include "diary/editor/page_io.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "store/diary/page_store.h"
#include "tests/diary/editor/test_page_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "5 SETTEMBRE 1997 Venerdi";
const std::string kKey = "05091997.dat";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A 3200-byte record: blanks in the given page attribute, text on its first row.
std::string pageRecord(const std::string& firstRow, uint8_t attr = kWhiteOnBlue) {
    std::string r;
    for (int i = 0; i < kPageColumns * 20; ++i) {
        r += ' ';
        r += static_cast<char>(attr);
    }
    for (size_t i = 0; i < firstRow.size(); ++i) r[i * 2] = firstRow[i];
    return r;
}

std::string screenRecord() {
    std::string r(3200, '\0');
    saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, reinterpret_cast<uint8_t*>(r.data()));
    return r;
}

// The text form of a page whose rows hold these lines (the rest empty).
std::string textForm(const std::vector<std::string>& lines, bool formFeed) {
    std::string t = kTitle + "\r\n\r\n";
    for (int i = 0; i < 20; ++i) t += (i < static_cast<int>(lines.size()) ? lines[i] : "") + "\r\n";
    if (formFeed) t += '\x0C';
    return t;
}

std::string statusText() {
    return rowChars(kStatusRow);
}

bool statusShows(const char* message) {
    return statusText().find(message) != std::string::npos && editor.visit.messageShown;
}

class PageIoTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        fs::create_directory("ARKIV");
    }
    fs::path index() const { return dir / "ARKIV" / "120ASD12.IND"; }
    fs::path archive() const { return dir / "ARKIV" / "120ASD12.DAT"; }
    void makeStore(const std::string& indexText, const std::string& records) {
        writeFile(index(), indexText);
        writeFile(archive(), records);
    }
    // Answers for askConfirm: SI is Enter, NO is Right then Enter (also closes a message).
    static void si() { headless::key(key::enter); }
    static void no() { headless::keys({key::right, key::enter}); }
};

TEST_F(PageIoTest, NewPageSavedTwiceAddsOneLineAndOneRecord) {
    ASSERT_EQ(openVisitPage(), 0);
    setRow(4, "prima riga");
    editor.visit.modified = true;
    EXPECT_EQ(saveCommand(), 0);
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
    EXPECT_FALSE(editor.visit.modified);
    EXPECT_TRUE(editor.visit.loaded.stored);  // the next save replaces what this one added
    setRow(5, "seconda");
    EXPECT_EQ(saveCommand(), 0);
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
    EXPECT_EQ(readFile(index()), kKey + "\r\n");
    EXPECT_EQ(readFile(archive()), screenRecord());
    expectScriptDone();
}

TEST_F(PageIoTest, StoredPageIsReplacedInPlace) {
    makeStore("01011990.dat\r\n" + kKey + "\r\n", pageRecord("altro") + pageRecord("vecchia"));
    ASSERT_EQ(openVisitPage(), 1);
    EXPECT_EQ(rowChars(4), "vecchia");
    setRow(4, "nuova  ");
    EXPECT_EQ(saveCommand(), 0);
    EXPECT_EQ(readFile(archive()), pageRecord("altro") + screenRecord());
    EXPECT_EQ(readFile(index()), "01011990.dat\r\n" + kKey + "\r\n");
}

TEST_F(PageIoTest, FailedSaveKeepsThePageModified) {
    headless::setFreeSpace(3999);
    setRow(4, "testo");
    editor.visit.modified = true;
    std::string dialog;
    headless::action([&] { dialog = headless::screenDump(); });
    si();  // closes "Errore software"
    EXPECT_EQ(saveCommand(), -1);
    EXPECT_NE(dialog.find("spazio disco"), std::string::npos);
    EXPECT_TRUE(statusShows("errore durante il salvataggio..."));
    EXPECT_TRUE(editor.visit.modified);
    EXPECT_FALSE(fs::exists(index()));
    // F2 does not leave either.
    si();
    EXPECT_EQ(runPageIoCommand(key::f2), 0);
    EXPECT_TRUE(editor.visit.modified);
    expectScriptDone();
}

// A record that did not reach the device is no save: never "salvataggio effettuato.".
TEST_F(PageIoTest, FailedSyncIsAFailedSave) {
    setRow(4, "testo");
    editor.visit.modified = true;
    injectFileFault({FileOp::sync, "120asd12.dat", ENOSPC});
    std::string dialog;
    headless::action([&] { dialog = headless::screenDump(); });
    si();  // closes "Errore software"
    EXPECT_EQ(saveCommand(), -1);
    expectScriptDone();
    EXPECT_NE(dialog.find("errore di scrittura"), std::string::npos);
    EXPECT_TRUE(statusShows("errore durante il salvataggio..."));
    EXPECT_TRUE(editor.visit.modified);
    EXPECT_EQ(readFile(index()), "");  // the added line was taken back
}

// Another velmora saving the day: a forked process with its own copy of the headless
// console writes `text` on row 4 and saves it as a plain save would. True when it saved.
bool otherProgramSaves(const std::string& text) {
    pid_t pid = fork();
    if (pid == 0) {
        clearScreen();
        setRow(4, text);
        diary::PageRecord record;
        saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
        std::_Exit(diary::trySaveRecord(kKey, record) == diary::SaveOutcome::saved ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string storedRow4(const fs::path& archive) {
    std::string record = readFile(archive);
    std::string row;
    for (int i = 0; i < 80 && 2 * i < static_cast<int>(record.size()); ++i) row += record[2 * i];
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Two programs on one ARKIV: a save never overwrites blind what the other saved since
// this visit loaded the day. NO writes nothing and keeps the page modified; SI replaces;
// a save after one's own save asks nothing.
TEST_F(PageIoTest, PageChangedByAnotherProgramIsNotOverwrittenBlind) {
    const char* kQuestion = "un altro programma. Sostituisco?";
    for (bool storedAtLoad : {true, false}) {
        SCOPED_TRACE(storedAtLoad);
        fs::remove_all("ARKIV");
        fs::create_directory("ARKIV");
        if (storedAtLoad) makeStore(kKey + "\r\n", pageRecord("prima"));
        editor.visit = EditorVisit{};
        editor.visit.pageKey = kKey;
        clearScreen();
        openVisitPage();
        ASSERT_TRUE(otherProgramSaves("dell'altro"));
        setRow(4, std::string("mia").append(77, ' '));
        editor.visit.modified = true;

        std::string dialog;
        headless::action([&] { dialog = headless::screenDump(); });
        no();
        EXPECT_EQ(saveCommand(), -1);
        EXPECT_NE(dialog.find("Attenzione!"), std::string::npos);
        EXPECT_NE(dialog.find("La pagina è stata cambiata da"), std::string::npos);
        EXPECT_NE(dialog.find(kQuestion), std::string::npos);
        EXPECT_TRUE(statusShows("salvataggio abortito..."));
        EXPECT_TRUE(editor.visit.modified);
        EXPECT_EQ(storedRow4(archive()), "dell'altro");

        si();
        EXPECT_EQ(saveCommand(), 0);
        expectScriptDone();
        EXPECT_EQ(storedRow4(archive()), "mia");
        EXPECT_EQ(readFile(index()), kKey + "\r\n");  // one line, replaced in place

        setRow(4, std::string("mia ancora").append(70, ' '));
        EXPECT_EQ(saveCommand(), 0);  // no question: the stored page is this visit's own
        EXPECT_EQ(storedRow4(archive()), "mia ancora");
        // The other program saves again: the next save asks again.
        ASSERT_TRUE(otherProgramSaves("di nuovo l'altro"));
        no();
        EXPECT_EQ(saveCommand(), -1);
        expectScriptDone();
        EXPECT_EQ(storedRow4(archive()), "di nuovo l'altro");
    }
}

TEST_F(PageIoTest, SaveAndLeave) {
    setRow(4, "testo");
    editor.visit.modified = true;
    EXPECT_EQ(runPageIoCommand(key::f2), 1);
    EXPECT_FALSE(editor.visit.modified);
    EXPECT_EQ(readFile(archive()), screenRecord());
}

TEST_F(PageIoTest, LeavingAsksOnlyForAModifiedPage) {
    EXPECT_EQ(leaveCommand(), 1);  // nothing to ask
    expectScriptDone();

    setRow(4, "testo");
    editor.visit.modified = true;
    std::string question;
    headless::action([&] { question = headless::screenDump(); });
    no();
    EXPECT_EQ(leaveCommand(), 1);
    EXPECT_NE(question.find(cp437::toUtf8("Il documento non è stato salvato"_cp)),
              std::string::npos);
    EXPECT_NE(question.find("Vuoi salvarlo ora?"), std::string::npos);
    EXPECT_FALSE(fs::exists(archive()));

    si();
    EXPECT_EQ(leaveCommand(), 1);
    EXPECT_EQ(readFile(archive()), screenRecord());
    expectScriptDone();
}

// A question that cannot be shown protects the page: it is saved and the editor left.
TEST_F(PageIoTest, LeaveWithoutDialogSavesThePage) {
    setRow(4, "testo");
    editor.visit.modified = true;
    refuseBuffers(1);
    EXPECT_EQ(leaveCommand(), 1);
    EXPECT_EQ(readFile(archive()), screenRecord());
    EXPECT_FALSE(editor.visit.modified);
    expectScriptDone();
}

TEST_F(PageIoTest, LeaveAnsweredSiWhoseSaveFailsStaysOpen) {
    headless::setFreeSpace(100);
    editor.visit.modified = true;
    si();  // Vuoi salvarlo ora?
    si();  // the software error message
    EXPECT_EQ(runPageIoCommand(key::esc), 0);
    EXPECT_TRUE(editor.visit.modified);
    EXPECT_TRUE(statusShows("errore durante il salvataggio..."));
    expectScriptDone();
}

// The whole visit: the failed save on Esc keeps the editor and its page; Esc asks again.
TEST_F(PageIoTest, EditorStaysOpenAfterEscWhoseSaveFailed) {
    headless::setFreeSpace(100);
    mouseShow();
    headless::mouseAt(80, 24, 0);  // the editor drops keys typed before it opened
    headless::text("x");
    headless::key(key::esc);
    si();  // Vuoi salvarlo ora?
    si();  // spazio disco insufficiente
    bool stillOpen = false;
    headless::action(
        [&] { stillOpen = rowChars(4) == "x" && statusShows("errore durante il salvataggio..."); });
    headless::key(key::esc);
    no();
    EXPECT_EQ(runDiaryEditor(CalendarDate{5, 1997, 5, 8, 30}), 0);
    EXPECT_TRUE(stillOpen);
    expectScriptDone();
}

TEST_F(PageIoTest, RereadAnsweredNoChangesNothing) {
    setRow(4, "modificata");
    editor.visit.modified = true;
    no();
    rereadCommand();
    EXPECT_EQ(rowChars(4), "modificata");
    EXPECT_TRUE(editor.visit.modified);
    // Without a dialog the unsaved page is kept as well.
    refuseBuffers(1);
    rereadCommand();
    EXPECT_EQ(rowChars(4), "modificata");
    EXPECT_TRUE(editor.visit.modified);
    expectScriptDone();
}

TEST_F(PageIoTest, RereadOfADayWithoutPageClearsInTheTextColour) {
    setRow(4, "modificata");
    editor.visit.modified = true;
    runEditCommand(key::alt2);  // red on blue
    gotoXY(7, 9);
    si();
    rereadCommand();
    EXPECT_TRUE(pageIsBlank());
    EXPECT_EQ(cellAttr(1, 4), 0x14);
    EXPECT_EQ(pageAttribute(), 0x14);
    EXPECT_TRUE(statusShows("nessuna nota..."));
    EXPECT_FALSE(editor.visit.modified);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 4);
    // Typing and Enter work on the cleared page.
    runEditCommand('a');
    runEditCommand(key::enter);
    EXPECT_EQ(cursorRow(), 5);
}

TEST_F(PageIoTest, RereadTakesThePageColoursOfTheStoredPage) {
    makeStore(kKey + "\r\n", pageRecord("dal disco", 0x40));
    runEditCommand(key::alt3);  // black text: clearPage adopts it first
    rereadCommand();            // not modified: no question
    EXPECT_EQ(rowChars(4), "dal disco");
    EXPECT_TRUE(statusShows("nota riletta"));
    EXPECT_EQ(pageAttribute(), 0x40);
    gotoXY(1, 6);
    runEditCommand('z');
    EXPECT_EQ(rowChars(6), "z");
    runEditCommand(key::enter);
    EXPECT_EQ(cursorRow(), 7);
    expectScriptDone();
}

TEST_F(PageIoTest, OpeningTakesPageColoursAndDaysWithoutPageAreWhiteOnBlue) {
    makeStore(kKey + "\r\n", pageRecord("rosso", 0x47));
    editor.run.pageForeground = 0;
    editor.run.pageBackground = 0;
    EXPECT_EQ(openVisitPage(), 1);
    EXPECT_EQ(pageAttribute(), 0x47);
    EXPECT_FALSE(editor.visit.storedPageUnread);

    editor.visit.pageKey = "06091997.dat";
    clearScreen();
    EXPECT_EQ(openVisitPage(), 0);
    EXPECT_EQ(pageAttribute(), kWhiteOnBlue);
    EXPECT_FALSE(editor.visit.storedPageUnread);

    // A stored page that is all blanks opens as "nessuna nota..." too.
    makeStore(kKey + "\r\n", pageRecord(""));
    editor.visit.pageKey = kKey;
    EXPECT_EQ(openVisitPage(), 0);
}

// The index names the page but its record cannot be read: the first save asks before
// the stored record is replaced.
TEST_F(PageIoTest, UnreadableStoredPageIsNotReplacedWithoutAnswer) {
    writeFile(index(), kKey + "\r\n");  // no archive: the record cannot be read
    si();                               // Errore software, file non trovato
    EXPECT_EQ(openVisitPage(), 0);
    EXPECT_TRUE(editor.visit.storedPageUnread);
    setRow(4, "nuovo");
    editor.visit.modified = true;

    std::string question;
    headless::action([&] { question = headless::screenDump(); });
    no();
    EXPECT_EQ(saveCommand(), -1);
    EXPECT_NE(question.find("Vuoi sostituirla con questa?"), std::string::npos);
    EXPECT_TRUE(statusShows("salvataggio abortito..."));
    EXPECT_FALSE(fs::exists(archive()));
    EXPECT_TRUE(editor.visit.modified);

    refuseBuffers(1);  // no dialog: no answer, nothing replaced
    EXPECT_EQ(saveCommand(), -1);
    EXPECT_FALSE(fs::exists(archive()));

    si();
    EXPECT_EQ(saveCommand(), 0);
    EXPECT_EQ(readFile(archive()), screenRecord());
    EXPECT_FALSE(editor.visit.storedPageUnread);
    EXPECT_EQ(saveCommand(), 0);  // asked once only
    expectScriptDone();
}

TEST_F(PageIoTest, ArchiveReadFaultIsAnUnreadPageAfterNo) {
    makeStore(kKey + "\r\n", pageRecord("importante"));
    injectFileFault({FileOp::read, "120asd12.dat", EIO, 0, 1});
    std::string dialog;
    headless::action([&] { dialog = headless::screenDump(); });
    no();  // Riprovo? NO
    EXPECT_EQ(openVisitPage(), 0);
    EXPECT_NE(dialog.find("Errore hardware"), std::string::npos);
    EXPECT_TRUE(editor.visit.storedPageUnread);
    no();
    EXPECT_EQ(runPageIoCommand(key::f2), 0);  // declined: the editor stays open
    EXPECT_EQ(readFile(archive()), pageRecord("importante"));
    expectScriptDone();
}

TEST_F(PageIoTest, ArchiveReadFaultRetriedLoadsThePage) {
    makeStore(kKey + "\r\n", pageRecord("importante"));
    injectFileFault({FileOp::read, "120asd12.dat", EIO, 0, 1});
    si();  // Riprovo? SI
    EXPECT_EQ(openVisitPage(), 1);
    EXPECT_EQ(rowChars(4), "importante");
    EXPECT_FALSE(editor.visit.storedPageUnread);
    expectScriptDone();
}

TEST_F(PageIoTest, PrintSendsTheTextFormWithAFormFeed) {
    setRow(4, "parola");
    setRow(6, "rosso ");
    setRow(6, " ", 0x40, 6);  // ends in a coloured space: cut after the last non-space
    setRow(7, "   ", 0x40);   // only coloured spaces: an empty line
    setRow(8, std::string("\xC9\xCD\xBB caff\x8A"));
    printCommand();
    EXPECT_EQ(headless::printed(),
              textForm({"parola", "", "rosso", "", "\xC9\xCD\xBB caff\x8A"}, true));
    EXPECT_TRUE(statusShows("stampa effettuata."));
    EXPECT_EQ(headless::backend().delayedMs, 1000);
    EXPECT_EQ(cursorRow(), 4);
}

TEST_F(PageIoTest, PrinterOfflineAsksToRetry) {
    setRow(4, "parola");
    headless::setPrinterOnline(false);
    std::string dialog;
    headless::action([&] { dialog = headless::screenDump(); });
    no();
    printCommand();
    EXPECT_NE(dialog.find("Stampante non in linea..."), std::string::npos);
    EXPECT_NE(dialog.find("Riprovo?"), std::string::npos);
    EXPECT_TRUE(statusShows("operazione fallita."));
    EXPECT_EQ(headless::printed(), "");

    headless::action([] { headless::setPrinterOnline(true); });
    si();
    printCommand();
    EXPECT_TRUE(statusShows("stampa effettuata."));
    EXPECT_EQ(headless::printed(), textForm({"parola"}, true));
    expectScriptDone();
}

// The form feed and the close count: a page the printer did not take is no success.
TEST_F(PageIoTest, PrintFailingAtFormFeedOrCloseIsReported) {
    struct Case {
        const char* name;
        FileFault fault;
    };
    for (const Case& c : {Case{"form feed", {FileOp::write, "lpt1", EIO, 22, 1}},
                          Case{"close", {FileOp::close, "lpt1", ENXIO, 0, 1}}}) {
        SCOPED_TRACE(c.name);
        injectFileFault(c.fault);
        no();
        printCommand();
        EXPECT_TRUE(statusShows("operazione fallita."));
        expectScriptDone();
        clearFileFaults();
    }
}

TEST_F(PageIoTest, WriteErrorWhilePrintingIsAnError) {
    injectFileFault({FileOp::write, "lpt1", EIO, 3, 1});
    EXPECT_EQ(tryWritePageAsText("lpt1", kTitle), -1);
    EXPECT_NE(errorState.hardError, 0);
    EXPECT_EQ(errorState.failedFile, "lpt1");
    clearFileFaults();
    injectFileFault({FileOp::write, "x.txt", ENOSPC, 3, 1});
    EXPECT_EQ(tryWritePageAsText("x.txt", kTitle), -1);
    EXPECT_EQ(errorState.errorNumber, 24);
    EXPECT_EQ(errorState.failedFile, "x.txt");
    EXPECT_EQ(readFile(dir / "x.txt"), kTitle + "\r\n\r\n\r\n");  // title and row 4
}

class ExportTest : public PageIoTest {
  protected:
    void SetUp() override {
        PageIoTest::SetUp();
        setRow(4, "parola");
        gotoXY(3, 9);
    }
    static void typeName(const char* utf8) {
        headless::text(utf8);
        headless::key(key::enter);
    }
};

TEST_F(ExportTest, NewFileHoldsTheTextFormWithoutFormFeed) {
    std::string field;
    headless::text("nota.txt");
    headless::action([&] { field = statusText(); });
    headless::key(key::enter);
    exportPage(kTitle);
    EXPECT_EQ(field, "salva come (ESC abort): nota.txt");
    EXPECT_EQ(readFile(dir / "nota.txt"), textForm({"parola"}, false));
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
    EXPECT_EQ(statusText().find("salva come"), std::string::npos);
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 9);
    expectScriptDone();
}

TEST_F(ExportTest, EscInTheFieldWritesNothing) {
    headless::text("nota.txt");
    headless::key(key::esc);
    exportPage(kTitle);
    EXPECT_FALSE(fs::exists(dir / "nota.txt"));
    EXPECT_TRUE(statusShows("salvataggio abortito..."));
    EXPECT_EQ(statusText().find("nota.txt"), std::string::npos);
}

TEST_F(ExportTest, EmptyNameWritesNothing) {
    headless::key(key::enter);
    exportPage(kTitle);
    EXPECT_TRUE(statusShows("salvataggio abortito..."));
    EXPECT_TRUE(fs::is_empty(dir / "ARKIV"));
}

TEST_F(ExportTest, ExistingFileIsReplacedOnlyOnSi) {
    const std::string old(5000, 'v');
    writeFile(dir / "nota.txt", old);
    typeName("nota.txt");
    std::string question;
    headless::action([&] { question = headless::screenDump(); });
    no();
    exportPage(kTitle);
    EXPECT_NE(question.find(cp437::toUtf8("File già esistente."_cp)), std::string::npos);
    EXPECT_NE(question.find("Vuoi sovrascriverlo?"), std::string::npos);
    EXPECT_EQ(readFile(dir / "nota.txt"), old);
    EXPECT_TRUE(statusShows("salvataggio abortito..."));

    typeName("nota.txt");
    refuseBuffers(1);
    exportPage(kTitle);  // the question cannot be shown: nothing is replaced
    EXPECT_EQ(readFile(dir / "nota.txt"), old);

    typeName("NOTA.TXT");  // the name is matched without regard to case
    si();
    exportPage(kTitle);
    EXPECT_EQ(readFile(dir / "nota.txt"), textForm({"parola"}, false));
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
    expectScriptDone();
}

TEST_F(ExportTest, AFileThatAppearsAfterTheCheckIsNotEmptied) {
    // The exclusive create meets a file of that name: no error, the check runs again.
    injectFileFault({FileOp::open, "nuova.txt", EEXIST, 0, 1});
    typeName("nuova.txt");
    exportPage(kTitle);
    EXPECT_EQ(readFile(dir / "nuova.txt"), textForm({"parola"}, false));
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
    expectScriptDone();
}

TEST_F(ExportTest, TypedNameIsOpenedInTheHostEncoding) {
    typeName("però.txt");
    exportPage(kTitle);
    EXPECT_EQ(readFile(dir / "però.txt"), textForm({"parola"}, false));
}

TEST_F(ExportTest, Lpt1InAnyCaseIsThePrinter) {
    typeName("LPT1");
    exportPage(kTitle);
    EXPECT_EQ(headless::printed(), textForm({"parola"}, true));
    EXPECT_FALSE(fs::exists(dir / "LPT1"));
    EXPECT_TRUE(statusShows("salvataggio effettuato."));
}

TEST_F(ExportTest, TargetThatCannotBeCreatedFails) {
    typeName("manca\\nota.txt");
    std::string dialog;
    headless::action([&] { dialog = headless::screenDump(); });
    si();  // closes "Errore software"
    exportPage(kTitle);
    EXPECT_NE(dialog.find("Errore software"), std::string::npos);
    EXPECT_NE(dialog.find("manca\\nota.txt"), std::string::npos);
    EXPECT_TRUE(statusShows("operazione fallita."));
    expectScriptDone();
}

TEST_F(ExportTest, TheProgramsDataFilesAreNeverReplaced) {
    const std::string index = "05091997.dat\r\n";
    const std::string archive(3200, 'a');
    const std::string book(347, 'b');
    writeFile(dir / "ARKIV" / "120ASD12.IND", index);
    writeFile(dir / "ARKIV" / "120ASD12.DAT", archive);
    writeFile(dir / "ARKIV" / "120asd12.rub", book);
    fs::create_hard_link(dir / "ARKIV" / "120ASD12.DAT", dir / "copia.dat");
    for (const char* name :
         {"arkiv\\120asd12.dat", "ARKIV/120ASD12.IND", "copia.dat", "ARKIV\\120ASD12.RUB"}) {
        SCOPED_TRACE(name);
        typeName(name);
        std::string dialog;
        headless::action([&] { dialog = headless::screenDump(); });
        si();  // the only answer offered: OK, or SI to a question that must not come
        exportPage(kTitle);
        EXPECT_NE(dialog.find("Errore software"), std::string::npos);
        EXPECT_NE(dialog.find("accesso negato"), std::string::npos);
        EXPECT_TRUE(statusShows("operazione fallita."));
        expectScriptDone();
    }
    EXPECT_EQ(readFile(dir / "ARKIV" / "120ASD12.IND"), index);
    EXPECT_EQ(readFile(dir / "ARKIV" / "120ASD12.DAT"), archive);
    EXPECT_EQ(readFile(dir / "ARKIV" / "120asd12.rub"), book);
}

TEST_F(ExportTest, NameFieldWorksWhileTheClockIsOn) {
    editor.run.clockShown = true;
    editor.run.clockMinute = 0;
    putStringAt(74, 2, "12:00", 15, 1);
    const std::string name = std::string(50, 'n') + ".txt";  // 54 characters: up to column 78
    std::string field;
    headless::text(name);
    headless::action([&] { field = headless::textAt(25, 2, 54); });
    headless::key(key::enter);
    exportPage(kTitle);
    EXPECT_EQ(field, name);
    EXPECT_EQ(readFile(dir / name), textForm({"parola"}, false));
    EXPECT_EQ(headless::textAt(74, 2, 5), "     ");
    EXPECT_EQ(editor.run.clockMinute, -2);  // the loop draws the clock again
}

}  // namespace

namespace {

// A history that cannot take the page being replaced: the save asks; NO writes nothing
// and keeps the page modified, SI replaces it without keeping the old one.
TEST_F(PageIoTest, UnwritableHistoryAsksBeforeTheOldPageIsLost) {
    makeStore(kKey + "\r\n", pageRecord("vecchia"));
    ASSERT_EQ(openVisitPage(), 1);
    setRow(4, "nuova");
    editor.visit.modified = true;
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        injectFileFault({FileOp::open, "120asd12.ver", EACCES, 0, -1});
        std::string question;
        headless::action([&] { question = headless::screenDump(); });
        yes ? si() : no();
        EXPECT_EQ(saveCommand(), yes ? 0 : -1);
        clearFileFaults();
        EXPECT_NE(question.find("La versione precedente non può"), std::string::npos);
        EXPECT_EQ(readFile(archive()), yes ? screenRecord() : pageRecord("vecchia"));
        EXPECT_EQ(editor.visit.modified, !yes);
        EXPECT_TRUE(statusShows(yes ? "salvataggio effettuato." : "salvataggio abortito..."));
    }
    expectScriptDone();
    EXPECT_FALSE(fs::exists(dir / "ARKIV" / "120ASD12.VER"));
}

}  // namespace

namespace {

// A save that failed part-way leaves the stored page as it was: the retry after it (SI on
// the hardware error, or the question on leaving) saves without taking the first attempt
// for another program's change.
TEST_F(PageIoTest, TheRetryAfterAFailedSaveNeverSeesItAsAnotherProgramsChange) {
    struct Case {
        const char* what;
        FileFault fault;
        bool leaving;  // the failed F3, then Esc and SI to "Vuoi salvarlo ora?"
    };
    const Case cases[] = {
        {"SI after a write fault", {FileOp::write, "120asd12.dat", EIO, 1600, 1}, false},
        {"leaving after a full disk", {FileOp::write, "120asd12.dat", ENOSPC, 1600, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeStore(kKey + "\r\n", pageRecord("vecchia"));
        ASSERT_EQ(openVisitPage(), 1);
        setRow(4, "nuova  ");
        editor.visit.modified = true;
        injectFileFault(c.fault);
        std::string dialogs;
        auto look = [&] { headless::action([&] { dialogs += headless::screenDump(); }); };
        look();
        si();  // SI to "Errore hardware", or closes "Errore software"
        if (c.leaving) {
            EXPECT_EQ(saveCommand(), -1);
            EXPECT_EQ(readFile(archive()), pageRecord("vecchia"));
            look();
            si();  // "Vuoi salvarlo ora?"
            EXPECT_EQ(leaveCommand(), 1);
        } else {
            EXPECT_EQ(saveCommand(), 0);
        }
        expectScriptDone();
        EXPECT_EQ(dialogs.find("cambiata"), std::string::npos) << dialogs;
        EXPECT_EQ(readFile(archive()), screenRecord());
        clearFileFaults();
    }
}

}  // namespace
