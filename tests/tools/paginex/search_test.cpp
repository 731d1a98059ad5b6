// paginex cerca=: only the pages that contain the text, matched as velmora's diary search
// matches (case, accents, colours and the width of blanks ignored, never across two rows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/paginex/paginex_fixture.h"

namespace {

using namespace paginex_test;

class PaginexSearch : public Paginex {
  protected:
    void SetUp() override {
        Paginex::SetUp();
        Bytes coloured = record({"", "Un caff\x8a al bar"});  // è
        // "bar" changes colour in the middle of the word.
        coloured[2 * (80 + 13) + 1] = '\x4e';  // the 'a'
        coloured[2 * (80 + 14) + 1] = '\x2a';  // the 'r'

        store({{"01011997.dat", coloured},
               {"02011997.dat", record({"CITT\x85 VECCHIA"})},  // à
               {"03011997.dat", record({std::string(75, ' ') + "riga", "due"})},
               {"04011997.dat", record({"riga due", "molti      spazi"})},
               {"05011997.dat", record({"nulla"})}});
    }
    // The titles of the pages a run converts into out.txt.
    std::vector<std::string> converted() {
        std::vector<std::string> days;
        const Bytes text = out();
        for (size_t at = text.find(" Gennaio 1997\r\n\r\n"); at != std::string::npos;
             at = text.find(" Gennaio 1997\r\n\r\n", at + 1))
            days.push_back(text.substr(at - 2, 2));
        return days;
    }
};

TEST_F(PaginexSearch, ConvertsOnlyThePagesThatContainTheText) {
    struct {
        std::string option;
        std::vector<std::string> days;
        std::string locale = "C.UTF-8";
    } const cases[] = {
        {"cerca=caffe", {"01"}},
        {"CERCA=CAFF\xc3\x88", {"01"}},  // È, which the code page lacks
        {"cerca=bar", {"01"}},           // across a change of colour
        {"cerca=citt\xc3\xa0 vecchia", {"02"}},
        {"cerca=citta", {"02"}, "C"},  // a UTF-8 argument under a plain locale too
        {"Cerca=citt\xc3\xa0", {"02"}, "C"},
        {"cerca=riga due", {"04"}},  // not the page where it would span two rows
        {"cerca=riga", {"03", "04"}},
        {"cerca=  molti spazi ", {"04"}},
        {"cerca=xyz", {}},
    };
    for (const auto& c : cases) {
        fs::remove(work / "out.txt");
        Result r = run({c.option, "ARKIV", "out.txt"}, "", c.locale);
        // Nothing found is told apart, as a search of lines does.
        EXPECT_EQ(r.status, c.days.empty() ? 1 : 0);
        EXPECT_EQ(r.out,
                  kSep + checks() + (c.days.empty() ? "nessuna pagina convertita.\n" : "O.K.\n"))
            << c.option;
        EXPECT_EQ(converted(), c.days) << c.option;
    }
}

TEST_F(PaginexSearch, CombinesWithDatesAndFormats) {
    Result r = run({"ARKIV", "out.txt", "cerca=riga", "dopo=04/01/1997"});
    EXPECT_EQ(converted(), std::vector<std::string>{"04"});
    r = run({"ARKIV", "out.ics", "formato=ics", "cerca=riga", "prima=03/01/1997"});
    EXPECT_EQ(r.out, kSep + checks("out.ics") + "O.K.\n");
    const Bytes ics = fileBytes(work / "out.ics");
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:19970103"), std::string::npos);
    EXPECT_EQ(ics.find("DTSTART;VALUE=DATE:19970104"), std::string::npos);
    r = run({"ARKIV", "notes", "formato=md", "cerca=VECCHIA"});
    std::vector<std::string> notes;
    for (const auto& entry : fs::directory_iterator(work / "notes"))
        notes.push_back(entry.path().filename().string());
    EXPECT_EQ(notes, std::vector<std::string>{"1997-01-02.md"});
}

TEST_F(PaginexSearch, AnEmptyTextIsAnError) {
    writeFile(work / "out.txt", "old");
    struct {
        std::vector<std::string> args;
        std::string output;
    } const cases[] = {
        {{"ARKIV", "out.txt", "cerca="}, "errore: cerca= senza un testo da cercare.\n"},
        {{"cerca=   ", "ARKIV", "out.txt"}, "errore: cerca= senza un testo da cercare.\n"},
        // A second cerca= is an ordinary argument, here a third name.
        {{"cerca=a", "ARKIV", "out.txt", "cerca=b"}, "errore: linea di comando errata.\n"},
    };
    for (const auto& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.out, c.output) << c.args[0];
        EXPECT_EQ(out(), "old");
    }
}

}  // namespace
