// paginex versioni=si: after each page its earlier versions from the page history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/diary/page_history.h"
#include "tests/tools/paginex/paginex_fixture.h"

namespace {

using namespace paginex_test;

class PaginexVersions : public Paginex {
  protected:
    // Two pages; 2 January has two earlier versions ("prima" the older), 10 March none.
    void pagesWithVersions() {
        // March is stored before January on purpose: the expected output further down has January
        // first, so the order of the index lines must not decide the order of the pages.
        store({{"10031997.dat", record({"marzo"})}, {"02011997.dat", record({"", "gennaio"})}});
        keep("02011997.dat", record({"prima"}), {1997, 1, 2, 9, 0, 0}, "velmora");
        keep("02011997.dat", record({"seconda"}), {1997, 1, 2, 18, 30, 5}, "importex");
    }
    // Appends one record to the history file beside the archive, in the order of the calls, so the
    // older version has to be kept first. The item only points at the bytes of page, which
    // therefore must live until appendRecords returns.
    void keep(const char* key, const Bytes& page, history::Stamp when, const char* origin) {
        const history::Item item{key, when, origin, reinterpret_cast<const uint8_t*>(page.data())};
        ASSERT_EQ(history::appendRecords((work / "ARKIV" / "120ASD12.VER").string(),
                                         diary::kPageHistoryKind, {&item, 1}),
                  history::AppendResult::appended);
    }
};

// These headings carry the stamps given to keep: {1997, 1, 2, 9, 0, 0} reads 02/01/1997 alle
// 09:00:00, day first and each part padded to two digits, followed by the origin.
const std::string kFirst = "Versione precedente, sostituita il 02/01/1997 alle 09:00:00 da velmora";
const std::string kSecond =
    "Versione precedente, sostituita il 02/01/1997 alle 18:30:05 da importex";

TEST_F(PaginexVersions, TextHasEachPagesVersionsNewestFirstAfterIt) {
    pagesWithVersions();
    Result r = run({"ARKIV", "out.txt", "versioni=SI"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(out(), kJan + "\r\n" + kSecond + "\r\n" + pageOut("02 Gennaio 1997", {"seconda"}) +
                         "\r\n" + kFirst + "\r\n" + pageOut("02 Gennaio 1997", {"prima"}) +
                         pageOut("10 Marzo 1997", {"marzo"}));
}

// Every format but iCalendar writes them; without the option, or with versioni=no, none.
TEST_F(PaginexVersions, EveryFormatButTheCalendarWritesThem) {
    pagesWithVersions();
    struct Case {
        std::vector<std::string> args;
        std::string file;  // what holds 2 January
        bool versions;
    };
    const std::vector<Case> cases = {
        {{"ARKIV", "out.txt", "versioni=si", "formato=utf8"}, "out.txt", true},
        {{"ARKIV", "out.txt", "formato=html", "versioni=si"}, "out.txt", true},
        {{"ARKIV", "note", "formato=md", "versioni=si"}, "note/1997-01-02.md", true},
        {{"ARKIV", "out.txt", "formato=utf8"}, "out.txt", false},
        {{"ARKIV", "out.txt", "versioni=no"}, "out.txt", false},
    };
    for (const Case& c : cases) {
        // The last two cases have three arguments, so args[3] may be read only after the size
        // check.
        SCOPED_TRACE(c.args[2] + " " + (c.args.size() > 3 ? c.args[3] : ""));
        // The output of the previous case goes first, or the searches below could be satisfied by
        // text an earlier run left.
        fs::remove_all(work / "out.txt");
        fs::remove_all(work / "note");
        Result r = run(c.args, "s\n");
        EXPECT_EQ(r.status, 0) << r.out;
        const Bytes text = fileBytes(work / c.file);
        EXPECT_NE(text.find("gennaio"), std::string::npos);
        // Markdown gives each day its own file, so here the page without history can be checked
        // alone: it must gain no heading.
        if (c.file == "note/1997-01-02.md") {
            const Bytes march = fileBytes(work / "note" / "1997-03-10.md");
            EXPECT_NE(march.find("marzo"), std::string::npos);
            EXPECT_EQ(march.find("Versione"), std::string::npos);
        }
        // Each heading has to stand directly between the texts it separates: gennaio, kSecond,
        // seconda, kFirst, prima. Comparing positions catches a version written under the wrong
        // heading.
        const size_t second = text.find(kSecond), first = text.find(kFirst);
        if (c.versions) {
            ASSERT_NE(second, std::string::npos) << text;
            ASSERT_NE(first, std::string::npos);
            EXPECT_LT(text.find("gennaio"), second);
            EXPECT_LT(second, text.find("seconda"));
            EXPECT_LT(text.find("seconda"), first);
            EXPECT_LT(first, text.find("prima"));
        } else {
            EXPECT_EQ(second, std::string::npos);
            // The text of a version must be missing too, not just its heading.
            EXPECT_EQ(text.find("prima"), std::string::npos);
        }
    }
}

TEST_F(PaginexVersions, TheCalendarAndABadValueAreRefused) {
    pagesWithVersions();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"ARKIV", "out.ics", "formato=ics", "versioni=si"},
         "errore: formato=ics non ha posto per le versioni precedenti (versioni=si).\n"},
        {{"ARKIV", "out.txt", "versioni=forse"}, "errore: versioni= vuole si o no.\n"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // args[1] is the output name in both cases, and a refused run must not have created it.
        EXPECT_FALSE(fs::exists(work / c.args[1]));
    }
    // Without a history the pages are written as they are.
    fs::remove(work / "ARKIV" / "120ASD12.VER");
    // A missing history is no error even with versioni=si: it counts as pages without versions.
    Result r = run({"ARKIV", "out.txt", "versioni=si"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(out(), kJan + pageOut("10 Marzo 1997", {"marzo"}));
}

}  // namespace
