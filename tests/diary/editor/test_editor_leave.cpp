// Leaving the editor: the question that protects unsaved changes and a save that fails,
// and the commands of the loop that share the status row with the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "store/diary/page_store.h"
#include "test_editor_fixture.h"

namespace {

using EditorLeaveTest = EditorTest;

// Binary mode keeps each "\r\n" as stored, so line ends can be compared exactly. A file that can't
// be opened reads as an empty string.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True only when both lines of the question stand on their rows, 11 and 12.
bool questionShown() {
    return headless::rowText(11).find("Il documento non è stato salvato") != std::string::npos &&
           headless::rowText(12).find("Vuoi salvarlo ora?") != std::string::npos;
}

TEST_F(EditorLeaveTest, EscOnAModifiedPageAsksAndNoLeavesWithoutSaving) {
    headless::text("bozza");
    headless::key(key::esc);
    look([] { EXPECT_TRUE(questionShown()); });
    // SI is selected when the question opens, so Enter alone would save; Right moves to NO first.
    headless::keys({key::right, key::enter});
    EXPECT_EQ(open(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV" / "120ASD12.IND"));
}

TEST_F(EditorLeaveTest, EscAnsweredSiSavesAndLeaves) {
    headless::text("nota");
    headless::keys({key::esc, key::enter});
    EXPECT_EQ(open(), 0);
    // The page's file name is day, month and year: month 8 of the record counts from 0 and is
    // written as 09.
    EXPECT_EQ(fileText(dir / "ARKIV" / "120ASD12.IND"), "05091997.dat\r\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "ARKIV" / "120ASD12.DAT"), 3200u);

    // A second visit needs its own idle pass, since SetUp queued one for the first only and the
    // editor drops keys typed before it opened.
    idlePass();
    look([] { EXPECT_EQ(text(1, 4, 5), "nota "); });
    headless::key(key::esc);  // nothing changed: no question
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorLeaveTest, EscAnsweredSiWhoseSaveFailsKeepsTheEditorOpen) {
    headless::setFreeSpace(3999);
    headless::text("importante");
    headless::keys({key::esc, key::enter});  // SI: the save is refused
    look([] { EXPECT_NE(row(9).find("Errore software"), std::string::npos); });
    headless::key(key::enter);  // the error message closes
    look([] {
        EXPECT_EQ(statusText(), centred("errore durante il salvataggio..."));
        // A failed save must leave the page marked modified, or the next Esc would leave without
        // asking and lose the text.
        EXPECT_TRUE(editor.visit.modified);
        EXPECT_EQ(text(1, 4, 10), "importante");
        EXPECT_EQ(text(76, 1, 3), "INS");
    });
    headless::key(key::esc);  // asks again
    look([] { EXPECT_TRUE(questionShown()); });
    // The space is raised by a queued action; a direct call would take effect while the script is
    // still being built, before the first save is tried.
    headless::action([] { headless::setFreeSpace(1 << 20); });
    headless::key(key::enter);  // SI: now it is stored
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "ARKIV" / "120ASD12.DAT"), 3200u);
}

TEST_F(EditorLeaveTest, F2WhoseSaveFailsStaysAndF2ThatSavesLeaves) {
    headless::setFreeSpace(100);
    headless::text("x");
    // F2 saves and leaves without a question; the Enter closes the error message of the refused
    // save.
    headless::keys({key::f2, key::enter});
    look([] {
        EXPECT_EQ(statusText(), centred("errore durante il salvataggio..."));
        EXPECT_TRUE(editor.visit.modified);
    });
    headless::action([] { headless::setFreeSpace(1 << 20); });
    headless::key(key::f2);
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "ARKIV" / "120ASD12.DAT"));
}

TEST_F(EditorLeaveTest, EscAfterF3LeavesAtOnceUntilTheNextChange) {
    headless::text("uno");
    headless::key(key::f3);
    look([] { EXPECT_EQ(statusText(), centred("salvataggio effettuato.")); });
    // No answer is queued after this Esc: F3 has stored the page, so no question may come.
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);

    idlePass();
    // F3 clears the modified mark and the typed 'd' sets it again, so the Esc that follows must
    // ask.
    headless::keys({key::f3, 'd'});
    headless::key(key::esc);
    look([] { EXPECT_TRUE(questionShown()); });
    headless::keys({key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorLeaveTest, EscThroughTheFileMenuAsksLikeTheKey) {
    headless::text("y");
    // Up and Enter choose the File menu entry that leaves, which must ask just as the key does.
    headless::keys({key::altF, key::up, key::enter});
    look([] { EXPECT_TRUE(questionShown()); });
    headless::keys({key::right, key::enter});
    EXPECT_EQ(open(), 0);
}

TEST_F(EditorLeaveTest, ExportNameCanBeTypedWhileTheClockIsOn) {
    headless::text("testo");
    headless::key(key::f5);
    look([] { EXPECT_EQ(text(74, 2, 5), "12:00"); });
    headless::key(key::altS);
    look([] {
        EXPECT_EQ(text(1, 2, 23), "salva come (ESC abort):");
        EXPECT_EQ(text(74, 2, 5), "     ");  // the field has the clock's cells
    });
    headless::text("nota.txt");
    headless::key(key::enter);
    look([] {
        EXPECT_EQ(statusText(), centred("salvataggio effettuato."));
        EXPECT_EQ(text(74, 2, 5), "12:00");  // the clock is back
        // The cursor is back behind the five letters of "testo", which began at column 1 of row 4.
        EXPECT_EQ(cursorColumn(), 6);
        EXPECT_EQ(cursorRow(), 4);
    });
    // The export does not count as saving the page, so Esc still asks and is answered NO.
    headless::keys({key::esc, key::right, key::enter});
    EXPECT_EQ(open(), 0);
    std::string expected = "5 SETTEMBRE 1997 Venerdi\r\n\r\ntesto\r\n";
    // The export holds all 20 page rows without trailing blanks: "testo" and then 19 empty lines.
    for (int i = 0; i < 19; ++i) expected += "\r\n";
    EXPECT_EQ(fileText(dir / "nota.txt"), expected);
}

}  // namespace
