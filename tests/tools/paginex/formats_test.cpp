// paginex's formats run as a program: the formato= option, what each format writes, and
// that the date options select the same pages in all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/paginex/paginex_fixture.h"

namespace {

using namespace paginex_test;

// The logical lines of an iCalendar text: CR LF ends checked, folded lines joined.
std::vector<std::string> icsLines(const std::string& text, bool& crlf) {
    std::vector<std::string> lines;
    crlf = true;
    // Walks the text by line feeds. Two physical lines such as "SUMMARY:ab" and " cd" come back as
    // the single line "SUMMARY:abcd".
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Text after the last line feed still counts as a line; end then lies at the end of the
        // text, and at moves past it, which stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // One line without a CR is enough to clear the flag, and nothing sets it again, so the
        // caller learns about the whole text from a single value.
        if (line.empty() || line.back() != '\r') crlf = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A leading space marks a continuation, and just that one space is dropped; further spaces
        // belong to the value. A first line that starts with a space has nothing to join and is
        // kept as it is.
        if (!line.empty() && line[0] == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The lines between each BEGIN:VEVENT and END:VEVENT.
std::vector<std::vector<std::string>> icsEvents(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> events;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line == "BEGIN:VEVENT") {
            // Opens a new group; back() further down is valid because inside becomes true only
            // after a group has been added.
            events.emplace_back();
            inside = true;
        } else if (line == "END:VEVENT") {
            inside = false;
        } else if (inside) {
            // Lines outside an event, such as the calendar's own properties, match no branch and
            // are dropped, as are the BEGIN and END lines themselves.
            events.back().push_back(line);
        }
    }
    return events;
}

// Moves on by one character after a match, so overlapping matches would count too; the markers
// used here cannot overlap themselves.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(Paginex, FormatOptionInAnyCaseAnywhere) {
    threePages();
    const std::string ok = kSep + checks() + "O.K.\n";
    // With dopo=05/02/1997 the January page is left out, so the file has to begin with February,
    // here with plain line feeds.
    const Bytes utf8Feb = "05 Febbraio 1997\n\nfebbraio\n";
    // The expected status and the existence of the file both follow from begins, so an error case
    // needs only its message and a blank beginning.
    struct {
        std::vector<std::string> args;
        std::string output;
        std::string begins;  // the file's beginning; "" for no file
    } const cases[] = {
        {{"ARKIV", "out.txt", "formato=testo"}, ok, kJan},
        {{"FORMATO=TESTO", "ARKIV", "out.txt"}, ok, kJan},
        {{"ARKIV", "Formato=Utf8", "out.txt", "dopo=05/02/1997"}, ok, utf8Feb},
        {{"ARKIV", "out.txt", "formato=pdf"},
         "errore: formato sconosciuto pdf (testo, utf8, ics, md, html).\n",
         ""},
        {{"ARKIV", "out.txt", "formato="},
         "errore: formato sconosciuto  (testo, utf8, ics, md, html).\n",
         ""},
        // A second formato= is an ordinary argument, here a third name.
        {{"ARKIV", "out.txt", "formato=utf8", "formato=ics"},
         "errore: linea di comando errata.\n",
         ""},
    };
    for (const auto& c : cases) {
        // Removed each time, so that a file found afterwards was written by this run and no
        // question about overwriting appears.
        fs::remove(work / "out.txt");
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.begins.empty() ? 1 : 0);
        EXPECT_EQ(r.out, c.output) << c.args[2];
        EXPECT_EQ(outExists(), !c.begins.empty()) << c.args[2];
        // Only the beginning is compared here; the whole file is checked once, after the loop.
        EXPECT_EQ(out().substr(0, c.begins.size()), c.begins) << c.args[2];
    }
    // testo is the default, to the byte.
    run({"ARKIV", "out.txt", "formato=testo"});
    // All three pages in date order, without anything before, between or after them.
    EXPECT_EQ(out(), kJan + kFeb + kMar);
}

TEST_F(Paginex, Utf8IsTheSameLayoutWithLineFeeds) {
    // Code page bytes: 0x82 is an e with an acute accent, and 0xC9 0xCD 0xBB draw the top of a
    // double box, which become two and three bytes each in UTF-8.
    store({{"05091997.dat", record({"caff\x82 \xc9\xcd\xbb"})}});
    Result r = run({"ARKIV", "out.txt", "formato=utf8"});
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    Bytes expected = "05 Settembre 1997\n\ncaff\xc3\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n";
    // The one row of text is already in expected; 19 more line feeds make up the 20 rows of a
    // page, so blank rows at the end are kept in this format.
    for (int row = 1; row < 20; ++row) expected += "\n";
    EXPECT_EQ(out(), expected);
}

TEST_F(Paginex, DateOptionsSelectTheSamePagesInEveryFormat) {
    threePages();
    // A marker is text that occurs once for each page, so counting it gives the number of pages.
    // Markdown has none because it writes a file per page, and those are listed instead.
    struct {
        std::string format;
        std::string marker;  // one per converted page
    } const formats[] = {
        {"testo", " 1997\r\n\r\n"},
        {"utf8", " 1997\n\n"},
        {"ics", "BEGIN:VEVENT"},
        {"html", "<section>"},
        {"md", ""},
    };
    // Both limits include their own day: either option with 05/02/1997 keeps 5 February, and the
    // two together leave exactly that page. The last selection starts one day after the newest
    // page, so it is empty.
    struct {
        std::vector<std::string> options;
        std::vector<std::string> days;  // AAAA-MM-GG of the pages converted
    } const selections[] = {
        {{}, {"1997-01-02", "1997-02-05", "1997-03-10"}},
        {{"dopo=05/02/1997"}, {"1997-02-05", "1997-03-10"}},
        {{"prima=05/02/1997"}, {"1997-01-02", "1997-02-05"}},
        {{"dopo=05/02/1997", "prima=05/02/1997"}, {"1997-02-05"}},
        {{"dopo=11/03/1997"}, {}},
    };
    for (const auto& f : formats)
        for (const auto& s : selections) {
            // remove_all and not remove, because the name is a directory after a Markdown run and
            // a plain file after the others.
            fs::remove_all(work / "out");
            std::vector<std::string> args = {"ARKIV", "out", "formato=" + f.format};
            args.insert(args.end(), s.options.begin(), s.options.end());
            Result r = run(args);
            const std::string what = f.format + " " + std::to_string(s.days.size());
            EXPECT_EQ(r.out, kSep + checks("out") +
                                 (s.days.empty() ? "nessuna pagina convertita.\n" : "O.K.\n"))
                << what;
            // A selection without pages is reported as a failure through the status, although no
            // error occurred while reading.
            EXPECT_EQ(r.status, s.days.empty() ? 1 : 0) << what;
            if (f.format == "md") {
                // directory_iterator throws if the directory is missing, so Markdown has to create
                // it even when no page is selected.
                std::vector<std::string> notes;
                for (const auto& entry : fs::directory_iterator(work / "out"))
                    notes.push_back(entry.path().stem().string());
                // Directory entries come in no particular order; names of the form year-month-day
                // sort by date as plain text.
                std::sort(notes.begin(), notes.end());
                EXPECT_EQ(notes, s.days) << what;
                continue;
            }
            const Bytes text = fileBytes(work / "out");
            EXPECT_EQ(count(text, f.marker), s.days.size()) << what;
            // Each selected day is there, in date order.
            size_t at = 0;
            // The search for each day starts where the previous one was found, so a page out of
            // date order is missed and fails the test.
            for (const std::string& day : s.days) {
                std::string title = day == "1997-01-02"   ? "02 Gennaio 1997"
                                    : day == "1997-02-05" ? "05 Febbraio 1997"
                                                          : "10 Marzo 1997";
                // Takes the digits around the hyphens: "1997-02-05" becomes "19970205", the form
                // the calendar uses.
                std::string stamp = day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
                size_t found =
                    text.find(f.format == "ics" ? "DTSTART;VALUE=DATE:" + stamp : title, at);
                EXPECT_NE(found, std::string::npos) << what << " " << day;
                // After a miss the position stays, so the remaining days are still looked for and
                // reported on their own.
                at = found == std::string::npos ? at : found;
            }
        }
}

TEST_F(Paginex, CalendarHasAnAllDayEventPerPage) {
    // The pages are stored out of date order. 1900 is divisible by 100 but not by 400, so it had
    // no 29 February and that page is refused; the page without text gets no event and no message.
    store(
        {{"05091997.dat", record({"", "   Prima riga   ", "", "caff\x82 " + std::string(70, 'x')})},
         {"29021900.dat", record({"un giorno che il calendario gregoriano non ha"})},
         {"02011997.dat", record({"gennaio; uno, due"})},
         {"03011997.dat", record({})}});
    // Fixes the time stamp of the events: 867456000 seconds are 10040 whole days after 1 January
    // 1970, which is 28 June 1997 at midnight. Without it DTSTAMP would change with each run.
    extraEnv = {"SOURCE_DATE_EPOCH=867456000"};
    Result r = run({"ARKIV", "out.ics", "formato=ics"});
    EXPECT_EQ(r.out, kSep + checks("out.ics") +
                         "pagina 29021900.dat: data non valida, non convertita.\nO.K.\n");
    const Bytes text = fileBytes(work / "out.ics");
    bool crlf = false;
    std::vector<std::string> lines = icsLines(text, crlf);
    EXPECT_TRUE(crlf);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 75u * 3) << line;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "BEGIN:VCALENDAR");
    EXPECT_EQ(lines.back(), "END:VCALENDAR");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VERSION:2.0"), lines.end());
    using Event = std::vector<std::string>;
    std::vector<Event> events = icsEvents(lines);
    // The summary is the first row that has text, with its outer spaces cut, while the description
    // keeps the blank row before it and the leading spaces. Row ends are written as \n, and
    // semicolons and commas get a backslash.
    std::vector<Event> expected = {
        {"UID:19970102-diario@velmora", "DTSTAMP:19970628T000000Z", "DTSTART;VALUE=DATE:19970102",
         "SUMMARY:gennaio\\; uno\\, due", "DESCRIPTION:gennaio\\; uno\\, due", "TRANSP:TRANSPARENT",
         "CATEGORIES:Diario"},
        {"UID:19970905-diario@velmora", "DTSTAMP:19970628T000000Z", "DTSTART;VALUE=DATE:19970905",
         "SUMMARY:Prima riga",
         "DESCRIPTION:\\n   Prima riga\\n\\ncaff\xc3\xa9 " + std::string(70, 'x'),
         "TRANSP:TRANSPARENT", "CATEGORIES:Diario"},
    };
    // The order of properties inside an event is left open by sorting both sides; the order of the
    // events themselves is still compared.
    for (Event& event : events) std::sort(event.begin(), event.end());
    for (Event& event : expected) std::sort(event.begin(), event.end());
    EXPECT_EQ(events, expected);
    // The physical lines are folded at 75 octets.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 75u) << text.substr(at, end - at);
}

TEST_F(Paginex, MarkdownNotesGoIntoADirectory) {
    threePages();
    Result r = run({"ARKIV", "notes", "formato=md"});
    EXPECT_EQ(r.out, kSep + checks("notes") + "O.K.\n");
    // The date becomes the heading and the rows follow after a blank line. Rows that are blank at
    // the end of the page are left out, unlike in the utf8 format.
    EXPECT_EQ(fileBytes(work / "notes" / "1997-02-05.md"),
              "# 05 Febbraio 1997\n\nfebbraio\n\nriga tre\n");
    EXPECT_EQ(fileBytes(work / "notes" / "1997-01-02.md"), "# 02 Gennaio 1997\n\n\ngennaio\n");

    // Notes already there: each is asked about; "Tutti" answers the rest, "tErmina" stops.
    const std::string question =
        "file gi\xc3\xa0 esistente.\nVuoi sovrascriverlo? (Si/No/Tutti/tErmina)? ";
    // The question as it appears in the output, followed by the answer read from the input.
    auto asked = [&](const std::string& day, char answer) {
        return "notes/" + day + ".md: " + question + answer + "\n";
    };
    // One set of answers with the questions it must lead to. replaced tells note by note which
    // files get new contents, and finished whether the run reaches its normal end.
    struct {
        std::string input;
        std::string questions;
        std::vector<bool> replaced;  // January, February, March
        bool finished;
    } const cases[] = {
        {"s\nn\ns\n",
         asked("1997-01-02", 's') + asked("1997-02-05", 'n') + asked("1997-03-10", 's'),
         {true, false, true},
         true},
        {"n\nt\n", asked("1997-01-02", 'n') + asked("1997-02-05", 't'), {false, true, true}, true},
        {"s\ne\n",
         asked("1997-01-02", 's') + asked("1997-02-05", 'e'),
         {true, false, false},
         false},
        {"", "notes/1997-01-02.md: " + question + "\n", {false, false, false}, false},
    };
    const char* days[] = {"1997-01-02", "1997-02-05", "1997-03-10"};
    for (const auto& c : cases) {
        // Each case starts with all three notes in place and holding "old", so a note that no
        // longer holds it was overwritten in this case.
        for (const char* day : days) writeFile(work / "notes" / (std::string(day) + ".md"), "old");
        Result again = run({"ARKIV", "notes", "formato=md"}, c.input);
        EXPECT_EQ(again.out, kSep + checks("notes") + c.questions +
                                 (c.finished ? "O.K.\n" : "operazione annullata.\n"))
            << c.input;
        // After "e" the January note stays replaced: stopping does not undo what was already
        // written. When the input ends without an answer, nothing is replaced at all.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fileBytes(work / "notes" / (std::string(days[i]) + ".md")) != "old",
                      c.replaced[i])
                << c.input << " " << days[i];
    }

    // A FIFO in a note's place is neither waited on nor written into.
    fs::remove(work / "notes" / "1997-01-02.md");
    ASSERT_EQ(mkfifo((work / "notes" / "1997-01-02.md").c_str(), 0644), 0);
    // Started with a time limit, so that a run blocked on opening the FIFO shows up as timedOut
    // and does not hang the whole test.
    Result fifo = finishWithin(start({"ARKIV", "notes", "formato=md"}, "s\n", "C.UTF-8"),
                               std::chrono::seconds(5));
    EXPECT_FALSE(fifo.timedOut);
    // The failure ends the run at the first note: there is no question about February and no
    // closing O.K.
    EXPECT_EQ(fifo.out, kSep + checks("notes") + asked("1997-01-02", 's') +
                            "notes/1997-01-02.md: creazione fallita!\n");

    // A note that is the diary's archive or index under another name is never written over,
    // whatever the answer.
    const Bytes index = fileBytes(work / "ARKIV" / "120ASD12.IND");
    const Bytes archive = fileBytes(work / "ARKIV" / "120ASD12.DAT");
    const fs::path note = work / "notes" / "1997-01-02.md";
    // The first pass uses a hard link to the archive and the second a symbolic link to the index,
    // so a comparison of path names alone could not recognise both.
    for (int link = 0; link < 2; ++link) {
        // Frees the name for the link, as neither kind can be created over an existing file; on
        // the first pass this removes the FIFO.
        fs::remove(note);
        if (link == 0)
            fs::create_hard_link(work / "ARKIV" / "120ASD12.DAT", note);
        else
            fs::create_symlink("../ARKIV/120ASD12.IND", note);
        Result linked = run({"ARKIV", "notes", "formato=md"}, "t\n");
        // No question appears in the expected output although the input offers "t", so the refusal
        // comes before anything is asked.
        EXPECT_EQ(linked.out, kSep + checks("notes") +
                                  "notes/1997-01-02.md: \xc3\xa8 l'indice o l'archivio del "
                                  "diario: operazione annullata.\n")
            << link;
        EXPECT_EQ(fileBytes(work / "ARKIV" / "120ASD12.IND"), index);
        EXPECT_EQ(fileBytes(work / "ARKIV" / "120ASD12.DAT"), archive);
    }
    fs::remove(note);

    // A file in the directory's place is not replaced by one.
    writeFile(work / "plain", "old");
    // The target exists but is a plain file. The refusal follows the separator directly, without
    // the text that checks() would add.
    Result file = run({"ARKIV", "plain", "formato=md"});
    EXPECT_EQ(file.out, kSep + "plain: non \xc3\xa8 una directory: operazione annullata.\n");
    EXPECT_EQ(fileBytes(work / "plain"), "old");
}

TEST_F(Paginex, HtmlHasEveryPageWithTextInDateOrder) {
    threePages();
    Result r = run({"ARKIV", "out.html", "formato=html"});
    EXPECT_EQ(r.out, kSep + checks("out.html") + "O.K.\n");
    const Bytes text = fileBytes(work / "out.html");
    EXPECT_EQ(text.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(count(text, "<pre class=\"page\">"), 3u);
    // Positions of the three headings, compared below to prove the order.
    size_t jan = text.find("<h2>02 Gennaio 1997</h2>"),
           feb = text.find("<h2>05 Febbraio 1997</h2>"), mar = text.find("<h2>10 Marzo 1997</h2>");
    EXPECT_LT(jan, feb);
    EXPECT_LT(feb, mar);
    // npos is larger than any position, so with the two comparisons above this single check shows
    // that all three headings were found.
    EXPECT_NE(mar, std::string::npos);
    // Nothing is fetched from elsewhere.
    EXPECT_EQ(text.find("src="), std::string::npos);
    EXPECT_EQ(text.find("href="), std::string::npos);
    // The closing tags with their line feeds are 16 characters, so the document must end with
    // exactly these.
    EXPECT_EQ(text.substr(text.size() - 16), "</body>\n</html>\n");
}

}  // namespace
