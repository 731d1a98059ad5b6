// A page the program was ended on: kept as a recovered copy, offered by the next visit of
// its day, gone once taken or refused.
#include <filesystem>
#include <string>

#include "diary/editor/editor.h"
#include "platform/buffer.h"
#include "store/diary/page_recovery.h"
#include "store/diary/page_store.h"
#include "tests/diary/editor/test_editor_fixture.h"

namespace {

namespace fs = std::filesystem;

diary::PageRecord pageWith(const std::string& firstRow) {
    diary::PageRecord r;
    diary::blankRecord(r.data());
    for (std::size_t i = 0; i < firstRow.size(); ++i) r[2 * i] = firstRow[i];
    return r;
}

class RecoveredPageTest : public EditorTest {
  protected:
    void TearDown() override {
        refuseBuffers(0);
        EditorTest::TearDown();
    }
    static bool copyKept() { return fs::exists("ARKIV/120ASD12.RIC"); }
    static std::string storedRow4() {
        diary::PageRecord r;
        diary::PageFound found;
        if (diary::tryLoadRecord("05091997.dat", r, found) != 0) return "";
        std::string row;
        for (int c = 0; c < 10; ++c) row += static_cast<char>(r[2 * c]);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }
};

// Only a modified page of an open visit is kept; the stored page is left alone.
TEST_F(RecoveredPageTest, AModifiedPageOfAnOpenVisitIsKept) {
    ASSERT_EQ(diary::trySaveRecord("05091997.dat", pageWith("salvata")), diary::SaveOutcome::saved);
    struct Case {
        bool open, modified, kept;
    };
    for (const Case c :
         {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        editor.visit.pageKey = "05091997.dat";
        editor.visit.open = c.open;
        editor.visit.modified = c.modified;
        editor.visit.lastSeen = pageWith("in corso");
        keepUnsavedPage();
        EXPECT_EQ(copyKept(), c.kept);
    }
    diary::PageRecord copy;
    EXPECT_EQ(diary::findRecoveredPage("05091997.dat", copy), 1);
    EXPECT_EQ(copy, pageWith("in corso"));
    EXPECT_EQ(diary::findRecoveredPage("06091997.dat", copy), 0);
    EXPECT_EQ(storedRow4(), "salvata");
    editor.visit = EditorVisit{};
}

// SI puts the copy on the page as a change, NO keeps the stored page; either way the copy
// goes. Without a box to ask in, it stays for the next visit.
TEST_F(RecoveredPageTest, TheNextVisitOffersTheCopy) {
    struct Case {
        const char* name;
        int answer;  // 1 SI, 0 NO, -1 no box
        std::string row4;
        bool copyStays;
    };
    for (const Case& c : {Case{"si", 1, "in corso", false}, Case{"no", 0, "salvata", false},
                          Case{"no box", -1, "salvata", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(diary::trySaveRecord("05091997.dat", pageWith("salvata")),
                  diary::SaveOutcome::saved);
        fs::remove("ARKIV/120ASD12.RIC");
        ASSERT_EQ(diary::keepRecoveredPage("05091997.dat", pageWith("in corso")), 0);
        if (c.answer < 0) refuseBuffers(1, 1);  // the question's box, after the screen save
        if (c.answer == 1) headless::key(key::enter);
        if (c.answer == 0) headless::keys({key::right, key::enter});
        look([&c] {
            std::string want = c.row4;
            want.resize(8, ' ');
            EXPECT_EQ(text(1, 4, 8), want);
        });
        headless::key(key::esc);
        if (c.answer == 1) headless::keys({key::right, key::enter});  // modified: NO, unsaved
        EXPECT_EQ(open(), 0);
        refuseBuffers(0);
        EXPECT_EQ(copyKept(), c.copyStays);
        EXPECT_EQ(storedRow4(), "salvata");
    }
}

}  // namespace
