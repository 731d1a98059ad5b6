// The editor's window of earlier versions, through the editor's own loop.
#include <filesystem>
#include <string>
#include <vector>

#include "diary/editor/versions_window.h"
#include "store/diary/page_history.h"
#include "store/diary/page_store.h"
#include "tests/diary/editor/test_editor_fixture.h"

namespace {

history::Stamp gNow;
history::Stamp testClock() {
    return gNow;
}

diary::PageRecord pageWith(const std::string& firstRow) {
    diary::PageRecord r;
    diary::blankRecord(r.data());
    for (std::size_t i = 0; i < firstRow.size(); ++i) r[2 * (kPageColumns * 2 + i)] = firstRow[i];
    return r;
}

class VersionsWindowTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        history::setClock(testClock);
    }
    void TearDown() override {
        history::setClock(nullptr);
        EditorTest::TearDown();
    }
    // The day stored with these texts in turn: each save keeps the one before it, at
    // 10:0n where n is its place.
    static void saveInTurn(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            gNow = {1997, 9, 5, 10, static_cast<int>(i), 0};
            ASSERT_EQ(diary::trySaveRecord("05091997.dat", pageWith(texts[i])),
                      diary::SaveOutcome::saved);
        }
    }
    static std::vector<diary::PageVersionEntry> versions() {
        std::vector<diary::PageVersionEntry> v;
        EXPECT_EQ(diary::listPageVersions("05091997.dat", v), 0);
        return v;
    }
    static std::string storedRow6() {
        diary::PageRecord r;
        diary::PageFound found;
        EXPECT_EQ(diary::tryLoadRecord("05091997.dat", r, found), 0);
        std::string row;
        for (int c = 0; c < kPageColumns; ++c) row += static_cast<char>(r[2 * (160 + c)]);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }
};

// F7 lists the versions newest first; Enter puts the chosen one on the page as a change,
// and saving it keeps the page it replaces in turn.
TEST_F(VersionsWindowTest, EnterPutsAVersionOnThePageAndASaveKeepsTodaysInTurn) {
    saveInTurn({"prima", "seconda", "oggi"});
    headless::key(key::f7);
    look([] {
        EXPECT_NE(row(5).find("Versioni precedenti"), std::string::npos);
        EXPECT_EQ(text(6, 6, 41), " 05.09.1997 10:02:00  velmora    seconda ");
        EXPECT_EQ(text(6, 7, 41), " 05.09.1997 10:01:00  velmora    prima   ");
        EXPECT_EQ(attr(8, 6), 0x07);  // the chosen row: grey on black
        EXPECT_EQ(attr(8, 7), 0x70);
    });
    headless::keys({key::down, key::enter});
    look([] {
        EXPECT_EQ(text(1, 6, 6), "prima ");
        EXPECT_EQ(row(5).find("Versioni"), std::string::npos);  // the window is gone
    });
    gNow = {1997, 9, 6, 8, 0, 0};
    headless::keys({key::f2});
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(storedRow6(), "prima");
    auto v = versions();
    ASSERT_EQ(v.size(), 3u);
    diary::PageRecord r;
    ASSERT_EQ(diary::readPageVersion(v[0], r), 0);
    EXPECT_EQ(r, pageWith("oggi"));
    EXPECT_EQ(v[0].when, (history::Stamp{1997, 9, 6, 8, 0, 0}));
}

// Each way the editor replaces a stored page keeps that page once, at the time of the
// save, as velmora's: F3, F2, Esc answered SI, and SI to "Sostituisco?" after another
// program saved the day (whose page is the one kept then).
TEST_F(VersionsWindowTest, EveryWayTheEditorReplacesAPageKeepsIt) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // after the typing
        bool otherSaves;            // another program saves the day during the visit
    };
    const std::vector<Case> cases = {
        {"F3", {key::f3, key::esc}, false},
        {"F2", {key::f2}, false},
        {"Esc, SI", {key::esc, key::enter}, false},
        {"Sostituisco? SI", {key::f2, key::enter}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("ARKIV");
        std::filesystem::create_directory("ARKIV");
        saveInTurn({"vecchia"});
        idlePass();
        headless::text("x");
        if (c.otherSaves)
            headless::action([] {
                gNow = {1997, 9, 5, 11, 0, 0};
                diary::trySaveRecord("05091997.dat", pageWith("altrui"));
                gNow = {1997, 9, 5, 12, 0, 0};
            });
        gNow = {1997, 9, 5, 12, 0, 0};
        for (KeyCode k : c.keys) headless::key(k);
        EXPECT_EQ(open(), 0);
        auto v = versions();
        ASSERT_EQ(v.size(), c.otherSaves ? 2u : 1u);
        diary::PageRecord r;
        ASSERT_EQ(diary::readPageVersion(v[0], r), 0);
        EXPECT_EQ(r, pageWith(c.otherSaves ? "altrui" : "vecchia"));
        EXPECT_EQ(v[0].origin, "velmora");
        EXPECT_EQ(v[0].when, (history::Stamp{1997, 9, 5, 12, 0, 0}));
        diary::PageRecord stored;
        diary::PageFound found;
        ASSERT_EQ(diary::tryLoadRecord("05091997.dat", stored, found), 0);
        EXPECT_EQ(stored[0], 'x');  // typed at the start of row 4
    }
}

TEST_F(VersionsWindowTest, EscGoesBackAndNothingChanges) {
    saveInTurn({"prima", "oggi"});
    headless::key(key::f7);
    look([] { EXPECT_NE(row(6).find("prima"), std::string::npos); });
    headless::key(key::esc);
    look([] { EXPECT_EQ(text(1, 6, 5), "oggi "); });
    headless::key(key::esc);  // not modified: leaves without a question
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(storedRow6(), "oggi");
}

TEST_F(VersionsWindowTest, ADayWithoutVersionsSaysSo) {
    saveInTurn({"sola"});
    headless::key(key::f7);
    look([] { EXPECT_EQ(statusText(), centred("Nessuna versione precedente")); });
    headless::key(key::esc);
    EXPECT_EQ(open(), 0);
}

// A click chooses a row, a click on the chosen row takes it; a click outside goes back.
TEST_F(VersionsWindowTest, TheMouseChoosesAndTakes) {
    saveInTurn({"prima", "seconda", "oggi"});
    headless::key(key::f7);
    clickCell(30, 7);
    look([] { EXPECT_EQ(attr(30, 7), 0x07); });
    clickCell(30, 7);
    look([] { EXPECT_EQ(text(1, 6, 6), "prima "); });
    headless::key(key::f7);
    clickCell(2, 24);
    look([] { EXPECT_EQ(row(5).find("Versioni"), std::string::npos); });
    headless::keys({key::esc, key::right, key::enter});  // modified: NO, leave unsaved
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(storedRow6(), "oggi");
}

// The wheel scrolls three rows a step, the marks one; the chosen row stays shown.
TEST_F(VersionsWindowTest, TheWheelAndTheMarksScroll) {
    std::vector<std::string> texts;
    for (int i = 0; i < 21; ++i) texts.push_back("testo " + std::to_string(i));
    saveInTurn(texts);  // 20 versions, "testo 19" the newest
    headless::key(key::f7);
    look([] {
        EXPECT_NE(row(6).find("testo 19"), std::string::npos);
        EXPECT_EQ(text(76, 21, 1), "\u2193");  // more below
    });
    headless::wheel(30, 10, 1);
    look([] {
        EXPECT_NE(row(6).find("testo 16"), std::string::npos);
        EXPECT_EQ(attr(8, 6), 0x07);  // the choice moved onto the first row shown
    });
    clickCell(76, 6);  // the up mark
    look([] { EXPECT_NE(row(6).find("testo 17"), std::string::npos); });
    headless::wheel(30, 10, -5);
    look([] {
        EXPECT_NE(row(6).find("testo 19"), std::string::npos);
        EXPECT_EQ(text(76, 6, 1), "\u2502");  // nothing above: the frame
    });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
}

// Del asks; SI takes the version out of the history, NO keeps it.
TEST_F(VersionsWindowTest, DelRemovesAVersionAfterSi) {
    saveInTurn({"prima", "seconda", "oggi"});
    headless::keys({key::f7, key::del});
    look([] { EXPECT_NE(headless::rowText(11).find("eliminata"), std::string::npos); });
    headless::keys({key::right, key::enter});  // NO
    headless::key(key::del);
    headless::key(key::enter);  // SI: "seconda" goes
    look([] { EXPECT_NE(row(6).find("prima"), std::string::npos); });
    headless::keys({key::esc, key::esc});
    EXPECT_EQ(open(), 0);
    auto v = versions();
    ASSERT_EQ(v.size(), 1u);
    diary::PageRecord r;
    ASSERT_EQ(diary::readPageVersion(v[0], r), 0);
    EXPECT_EQ(r, pageWith("prima"));
}

}  // namespace
