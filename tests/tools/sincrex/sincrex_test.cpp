// sincrex run as a program between an ARKIV and a local vdir folder: the scenarios of a
// sync (added, changed and removed on each side, both sides changed, a page cleared, an
// empty folder, a damaged item) for pages and entries, each followed by a run that must
// find nothing more to do; the round trip of pages and books byte for byte; what a card or
// an event holds beyond velmora's fields kept; a run with nothing changed writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/data_dir.h"
#include "platform/file_fault.h"
#include "store/book/address_record.h"
#include "store/book/book_history.h"
#include "store/book/entry_identity.h"
#include "store/diary/page_history.h"
#include "store/store_lock.h"
#include "store/sync/sync_state.h"
#include "store/sync/vdir.h"
#include "tests/tools/elentex/tool_process.h"
#include "tools/sincrex/book_sync.h"
#include "tools/sincrex/diary_sync.h"

namespace {

namespace fs = std::filesystem;
using Record = std::array<uint8_t, 3200>;

// A page of text rows (UTF-8, "\n" between rows) in one colour.
Record page(const std::string& text, uint8_t attr = 0x1F) {
    // A page is 20 rows of 80 cells, and a cell is a character byte followed by its attribute
    // byte: 20 * 80 * 2 = 3200. The array starts uninitialised, so this loop has to reach all of
    // it before the text is laid over the blanks.
    Record r;
    for (std::size_t i = 0; i < r.size(); i += 2) {
        r[i] = ' ';
        r[i + 1] = attr;
    }
    std::size_t row = 0, column = 0;
    // The text is converted before it is laid out, so that one char is one cell: è takes two bytes
    // in UTF-8 but a single one in the code page.
    for (char c : cp437::fromUtf8(text)) {
        if (c == '\n') {
            ++row;
            column = 0;
            continue;
        }
        // Row 2, column 3 lands at 2 * 160 + 3 * 2 = 326. Nothing wraps or clips here, so callers
        // keep rows within 80 characters and pages within 20 rows.
        r[row * 160 + column * 2] = static_cast<uint8_t>(c);
        ++column;
    }
    return r;
}

std::string firstRow(const Record& r) {
    std::string row;
    for (std::size_t c = 0; c < 80; ++c) row += static_cast<char>(r[2 * c]);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased. That is how a cleared page compares equal to "" in the scenarios.
    row.erase(row.find_last_not_of(' ') + 1);
    return cp437::toUtf8(row);
}

// Joins the characters of all rows without line breaks, keeping the blanks that fill each row. A
// search in the result finds text on any row, but a phrase is found only if it lies unbroken in
// the cells.
std::string textOf(const Record& r) {
    std::string out;
    for (std::size_t i = 0; i < r.size(); i += 2) out += static_cast<char>(r[i]);
    return cp437::toUtf8(out);
}

// Fields go in by position, and those after the end of the list stay as blankRecord left them. The
// tests rely on 0 for the company, 1 for the surname, 2 for the first name, 6 for the home town
// and 10 for the mobile number.
AddressRecord entry(const std::vector<std::string>& utf8Fields) {
    AddressRecord r = blankRecord();
    for (std::size_t f = 0; f < utf8Fields.size(); ++f)
        setField(r, static_cast<int>(f), cp437::fromUtf8(utf8Fields[f]));
    return r;
}

// Drops the blanks at the end of the field, so that values compare as they were typed; a field of
// blanks gives "" through the same wrap of npos as in firstRow.
std::string field(const AddressRecord& r, int f) {
    std::string text(fieldText(r, f));
    text.erase(text.find_last_not_of(' ') + 1);
    return cp437::toUtf8(text);
}

// The members are public because the scenario tables work on a SincrexTest&. A test body belongs
// to a class derived from this one, and from there protected members could not be reached through
// a reference to the base.
class SincrexTest : public ::testing::Test {
  public:
    fs::path dir, arkiv, folder;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sincrex-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        arkiv = dir / "ARKIV";
        folder = dir / "vdir";
        fs::create_directories(arkiv);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error_code a failed removal is dropped instead of thrown, so cleaning up cannot
        // turn a finished test into a failure.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // An empty path stands for the fixture's own folder or ARKIV. Passing others lets a second
    // store sync with the same folder, as the round trip tests do with the desk.
    ToolResult run(const std::string& kind, const fs::path& in = {}, const fs::path& from = {}) {
        return runTool(
            SINCREX_PATH,
            {kind, (in.empty() ? folder : in).string(), (from.empty() ? arkiv : from).string()}, "",
            dir, "C.UTF-8", {"VELMORA_DIR="});
    }
    static std::string lastLine(const ToolResult& r) {
        std::string out = r.out;
        // One newline at the end is dropped first, or the last line would come out empty. If no
        // other newline is left, rfind gives npos and npos + 1 is 0, so the whole output is
        // returned.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out.substr(out.rfind('\n') + 1);
    }

    // ---- the diary, written and read as its files stand ----
    void writePages(const std::map<std::string, Record>& pages, const fs::path& at = {}) {
        const fs::path d = at.empty() ? arkiv : at;
        // The two files run in parallel: line n of the index names the page held in record n of
        // the archive. They are always rewritten together here, because changing one alone would
        // shift pages to other days.
        std::ofstream index(d / "120ASD12.IND", std::ios::binary);
        std::ofstream archive(d / "120ASD12.DAT", std::ios::binary);
        for (const auto& [day, record] : pages) {
            // Turns the map's key around into the index's form: "19970905" becomes "05091997.dat".
            // Keys with the year first make the map's order the order of the dates.
            index << day.substr(6, 2) << day.substr(4, 2) << day.substr(0, 4) << ".dat\r\n";
            archive.write(reinterpret_cast<const char*>(record.data()), record.size());
        }
    }
    std::map<std::string, Record> readPages(const fs::path& at = {}) {
        const fs::path d = at.empty() ? arkiv : at;
        std::map<std::string, Record> out;
        std::ifstream index(d / "120ASD12.IND");
        std::ifstream archive(d / "120ASD12.DAT", std::ios::binary);
        std::string line;
        // n counts every index line, repeated keys included, because it is also the number of the
        // record in the archive.
        for (int n = 0; std::getline(index, line); ++n) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The way back from writePages: "05091997.dat" gives "1997" + "09" + "05", that is
            // "19970905".
            const std::string day = line.substr(4, 4) + line.substr(2, 2) + line.substr(0, 2);
            Record r;
            archive.seekg(static_cast<std::streamoff>(n) * 3200);
            archive.read(reinterpret_cast<char*>(r.data()), r.size());
            // The first line of a repeated key wins, the same rule the test of a store with a
            // double key expects of the program.
            if (!out.count(day)) out[day] = r;
        }
        return out;
    }
    // Every day's first row ("" for a page without text).
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> out;
        for (const auto& [day, r] : readPages()) out[day] = firstRow(r);
        return out;
    }

    // ---- the book ----
    void writeBook(std::vector<AddressRecord> records, const fs::path& at = {}) {
        // The records come in by value, so identities given here reach the file but not the
        // caller's copies. A test that needs an entry's identity, for the name of its card, has to
        // read the book back first.
        giveIdentities(records);
        std::ofstream out((at.empty() ? arkiv : at) / "120asd12.rub", std::ios::binary);
        for (const AddressRecord& r : records)
            out.write(reinterpret_cast<const char*>(&r), kRecordSize);
    }
    std::vector<AddressRecord> readBook(const fs::path& at = {}) {
        std::ifstream in((at.empty() ? arkiv : at) / "120asd12.rub", std::ios::binary);
        std::vector<AddressRecord> out;
        AddressRecord r;
        while (in.read(reinterpret_cast<char*>(&r), kRecordSize)) out.push_back(r);
        return out;
    }
    // Two entries with the same surname would become one here, so the scenarios keep surnames
    // distinct.
    std::map<std::string, std::string> surnames() {  // surname -> first name
        std::map<std::string, std::string> out;
        for (const AddressRecord& r : readBook()) out[field(r, 1)] = field(r, 2);
        return out;
    }

    // ---- the folder ----
    std::vector<std::string> files(const fs::path& at = {}) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(at.empty() ? folder : at))
            out.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so names are sorted before they are
        // compared. Hidden names are included, which lets a temporary file left behind show up.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Changes the first occurrence only. The text must be there: a search that missed would leave
    // the item as it was, and the scenario would then test a run with nothing to do.
    void edit(const fs::path& p, const std::string& from, const std::string& to) {
        std::string text = read(p);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << text;
        text.replace(at, from.size(), to);
        write(p, text);
    }
    // Every file of both places with its inode and modification time.
    std::map<std::string, std::pair<ino_t, int64_t>> tags() {
        std::map<std::string, std::pair<ino_t, int64_t>> out;
        for (const fs::path& d : {arkiv, folder})
            for (const auto& e : fs::directory_iterator(d)) {
                // The inode shows a file replaced by a rename, the modification time one rewritten
                // in place, and the set of paths one added or removed. Two equal maps therefore
                // mean that the run between them left every file alone.
                struct stat st {};
                stat(e.path().c_str(), &st);
                out[e.path().string()] = {st.st_ino,
                                          st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
            }
        return out;
    }
};

// The command line: help, version, usage errors and the places that are not there.
TEST_F(SincrexTest, CommandLine) {
    // altro exists but is no ARKIV, while nessuno/ARKIV does not exist at all; the two must give
    // different messages.
    fs::create_directories(dir / "altro");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // text each must hold ("" for none)
    };
    const std::vector<Case> cases = {
        {{"/?"}, 0, "SINCREX 1.0 - ", ""},
        {{"--help"}, 0, "componente=vjournal", ""},
        {{"--version"}, 0, "sincrex 1.0\n", ""},
        {{}, 1, "Sintassi:", "hai omesso un parametro obbligatorio"},
        {{"diario"}, 1, "", "hai omesso un parametro obbligatorio"},
        {{"agenda", "vdir"}, 1, "", "diario o rubrica? agenda"},
        {{"diario", "vdir", "ARKIV", "di troppo"}, 1, "", "linea di comando errata"},
        {{"rubrica", "vdir", "ARKIV", "componente=vjournal"}, 1, "", "linea di comando errata"},
        {{"diario", "vdir", "ARKIV", "componente=vtodo"}, 1, "", "componente sconosciuto: vtodo"},
        {{"-x"}, 1, "", "opzione sconosciuta: -x"},
        {{"diario", "manca", "ARKIV"}, 1, "", "manca: cartella non accessibile"},
        {{"diario", "vdir", "altro"}, 1, "", "altro: il path deve essere una directory ARKIV"},
        {{"rubrica", "vdir", "nessuno/ARKIV"}, 1, "", "nessuno/ARKIV: path non trovato"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // The tool is started directly because run() always passes three arguments, and these
        // cases need none, one or four as well.
        ToolResult r = runTool(SINCREX_PATH, c.args, "", dir, "C.UTF-8", {"VELMORA_DIR="});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Searching for "" succeeds at position 0, so an empty expectation checks nothing here.
        // For stderr that is too weak, and the block below asks for real silence when no message
        // is expected.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
    EXPECT_FALSE(fs::exists(arkiv / "120ASD12.IND"));  // no run touched the store
}

const std::string kQuiet = "inviate 0, ricevute 0, cancellate 0, conflitti 0";
const std::string kDay1 = "19970905-diario@velmora.ics", kDay2 = "20270101-diario@velmora.ics";

// A calendar item as another program writes it, with an attendee and an alarm that a page has no
// place for. It has a SUMMARY but no DESCRIPTION of its own: the one inside the VALARM belongs to
// the alarm and must not be taken for the day's text.
std::string foreignEvent(const std::string& uid, const std::string& start,
                         const std::string& summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20270101T100000Z\r\nDTSTART:" + start + "\r\nSUMMARY:" + summary +
           "\r\nATTENDEE:mailto:anna@example.com\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
           "DESCRIPTION:promemoria\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
}

// One scenario: change is applied to a store and folder already in step, then a single run must
// give the status, last line, rows and files listed. The rows cover every day in the index, so a
// change to an untouched page fails too.
struct DiaryCase {
    const char* what;
    std::function<void(SincrexTest&)> change;
    int status;
    std::string last;  // the last line of the run, after "sincrex: diario: "
    std::map<std::string, std::string> rows;
    std::vector<std::string> files;
    // May stay empty; the loop calls it only when it is set.
    std::function<void(SincrexTest&)> after = {};
};

// The day's earlier versions in the page history, as text.
std::vector<std::string> versionsOf(const fs::path& dir, const std::string& key) {
    // The history functions work on the data root set for this process, which is the directory
    // above ARKIV. The key has the index's form, such as "05091997.dat".
    setDataRoot(dir.string());
    std::vector<diary::PageVersionEntry> versions;
    std::vector<std::string> out;
    // A failed listing returns an empty list, and an unreadable version is left out, so a search
    // with anyHolds then fails instead of passing by mistake.
    if (diary::listPageVersions(key, versions) != 0) return out;
    for (const auto& v : versions) {
        diary::PageRecord r;
        if (diary::readPageVersion(v, r) == 0) out.push_back(textOf(r));
    }
    return out;
}

bool anyHolds(const std::vector<std::string>& texts, const std::string& what) {
    for (const std::string& t : texts)
        if (t.find(what) != std::string::npos) return true;
    return false;
}

TEST_F(SincrexTest, DiaryScenarios) {
    const std::map<std::string, std::string> start = {{"19970905", "Primo giorno"},
                                                      {"20270101", "Capodanno"}};
    const std::vector<DiaryCase> cases = {
        {"nothing changed", [](SincrexTest&) {}, 0, kQuiet, start, {kDay1, kDay2}},
        {"a page changed here",
         [](SincrexTest& t) {
             auto pages = t.readPages();
             pages["19970905"] = page("Secondo testo");
             t.writePages(pages);
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 0",
         {{"19970905", "Secondo testo"}, {"20270101", "Capodanno"}},
         {kDay1, kDay2}},
        {"a page cleared here",
         [](SincrexTest& t) {
             auto pages = t.readPages();
             // A page without text counts as removed for the folder: the item goes and cancellate
             // becomes 1, while the day keeps its line in the index and shows as "" in the rows.
             pages["20270101"] = page("");
             t.writePages(pages);
         },
         0,
         "inviate 0, ricevute 0, cancellate 1, conflitti 0",
         {{"19970905", "Primo giorno"}, {"20270101", ""}},
         {kDay1}},
        {"a page added here",
         [](SincrexTest& t) {
             auto pages = t.readPages();
             pages["20270215"] = page("Nuova");
             t.writePages(pages);
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 0",
         {{"19970905", "Primo giorno"}, {"20270101", "Capodanno"}, {"20270215", "Nuova"}},
         {kDay1, kDay2, "20270215-diario@velmora.ics"}},
        {"an item changed there",
         [](SincrexTest& t) {
             // The è has to pass from UTF-8 into the page's code page and back through firstRow to
             // match the expected row.
             t.edit(t.folder / kDay1, "DESCRIPTION:Primo giorno", "DESCRIPTION:Dal telefono è");
         },
         0,
         "inviate 0, ricevute 1, cancellate 0, conflitti 0",
         {{"19970905", "Dal telefono è"}, {"20270101", "Capodanno"}},
         {kDay1, kDay2}},
        {"an item removed there",
         [](SincrexTest& t) { fs::remove(t.folder / kDay2); },
         0,
         "inviate 0, ricevute 0, cancellate 1, conflitti 0",
         {{"19970905", "Primo giorno"}, {"20270101", ""}},
         {kDay1}},
        {"an item added there",
         [](SincrexTest& t) {
             // The start time 20270301T150000 puts the text on the page of 20270301. The item
             // keeps its own name, tel-1.ics, and is not renamed after the day.
             t.write(t.folder / "tel-1.ics", foreignEvent("tel-1", "20270301T150000", "Dentista"));
         },
         0,
         "inviate 0, ricevute 1, cancellate 0, conflitti 0",
         {{"19970905", "Primo giorno"}, {"20270101", "Capodanno"}, {"20270301", "Dentista"}},
         {kDay1, kDay2, "tel-1.ics"}},
        {"a second item for a day joins its page",
         [](SincrexTest& t) {
             // 1 January already has an item, so the new one is received into its page, the joined
             // page is sent as kDay2 and tel-2.ics disappears: one received and one sent. The rows
             // stay as at the start because the added text is not on the first row.
             t.write(t.folder / "tel-2.ics",
                     foreignEvent("tel-2", "20270101T200000", "Brindisi da Anna"));
         },
         0,
         "inviate 1, ricevute 1, cancellate 0, conflitti 0",
         start,
         {kDay1, kDay2},
         [](SincrexTest& t) {
             EXPECT_NE(textOf(t.readPages()["20270101"]).find("Brindisi da Anna"),
                       std::string::npos);
             EXPECT_NE(t.read(t.folder / kDay2).find("Brindisi da Anna"), std::string::npos);
         }},
        {"changed on both sides",
         [](SincrexTest& t) {
             // Both sides differ from the last run. The page wins and is sent, so nothing counts
             // as received, and the folder's text moves to the day's history, where the check
             // after the run looks for it.
             auto pages = t.readPages();
             pages["19970905"] = page("Qui");
             t.writePages(pages);
             t.edit(t.folder / kDay1, "DESCRIPTION:Primo giorno", "DESCRIPTION:Li");
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 1",
         {{"19970905", "Qui"}, {"20270101", "Capodanno"}},
         {kDay1, kDay2},
         [](SincrexTest& t) {
             EXPECT_TRUE(anyHolds(versionsOf(t.dir, "05091997.dat"), "Li"));
             EXPECT_NE(t.read(t.folder / kDay1).find("DESCRIPTION:Qui"), std::string::npos);
         }},
        {"changed here, removed there",
         [](SincrexTest& t) {
             // A change outweighs a removal: the page keeps its new text and the item is made
             // again, counted as one sent and one conflict.
             auto pages = t.readPages();
             pages["20270101"] = page("Capodanno e poi");
             t.writePages(pages);
             fs::remove(t.folder / kDay2);
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 1",
         {{"19970905", "Primo giorno"}, {"20270101", "Capodanno e poi"}},
         {kDay1, kDay2}},
        {"an empty folder deletes nothing",
         [](SincrexTest& t) {
             // With both items gone the folder looks like one that is not mounted or was emptied
             // by accident, so the run must end with status 1, clear no page and write no item.
             fs::remove(t.folder / kDay1);
             fs::remove(t.folder / kDay2);
         },
         1,
         "la cartella è vuota ma l'ultima sincronizzazione vi ha lasciato 2 elementi: "
         "nulla è stato cancellato.",
         start,
         {}},
        {"a damaged item is named and left alone",
         [](SincrexTest& t) { t.write(t.folder / kDay1, "BEGIN:VCALENDAR\r\nrotto"); },
         1,
         kQuiet,
         start,
         {kDay1, kDay2}},
    };
    for (const DiaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing. Emptying ARKIV also removes the state of the last run
        // that is kept there; otherwise the first run would compare the new pages with the
        // previous case's items.
        fs::remove_all(arkiv);
        fs::remove_all(folder);
        fs::create_directories(arkiv);
        fs::create_directories(folder);
        writePages({{"19970905", page("Primo giorno")}, {"20270101", page("Capodanno")}});
        // This run sends both pages and records them as the common starting point. Without it the
        // changes below would look like first meetings and not like edits or removals.
        ToolResult first = run("diario");
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        ASSERT_EQ(lastLine(first),
                  "sincrex: diario: inviate 2, ricevute 0, cancellate 0, conflitti 0");
        c.change(*this);
        ToolResult r = run("diario");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string last = lastLine(r);
        // Only the end of the line is compared, because the tables leave out the "sincrex: diario:
        // " prefix; the size check keeps the subtraction from wrapping on a short line.
        EXPECT_TRUE(last.size() >= c.last.size() &&
                    last.compare(last.size() - c.last.size(), c.last.size(), c.last) == 0)
            << r.out << r.err;
        EXPECT_EQ(last.rfind("sincrex: diario: ", 0), 0u) << last;
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(files(), c.files);
        if (c.after) c.after(*this);
        // What one run left needs nothing more, and a second run writes nothing.
        if (c.status == 0) {
            // Taken after the scenario's run, so the comparison covers the second run alone. The
            // counts could read 0 while files were still rewritten; the inodes and times would
            // show it.
            const auto before = tags();
            ToolResult again = run("diario");
            EXPECT_EQ(lastLine(again), "sincrex: diario: " + kQuiet) << again.out;
            EXPECT_EQ(tags(), before);
        }
    }
}

// Every character and every colour of a page comes back byte for byte in another ARKIV
// that takes the page from the folder.
TEST_F(SincrexTest, APageComesBackByteForByteThroughTheFolder) {
    Record every;
    // The 1600 cells go through all 256 character bytes six times and more. As 7 is odd, k * 7
    // also meets all 256 attributes in each block of 256 cells, and k / 256 shifts the pairing:
    // character 0 has attribute 0 at k = 0 and 1 at k = 256.
    for (std::size_t k = 0; k < 1600; ++k) {
        every[2 * k] = static_cast<uint8_t>(k % 256);
        every[2 * k + 1] = static_cast<uint8_t>((k * 7 + k / 256) % 256);
    }
    writePages({{"20270105", every}, {"20270106", page("Riga uno\n\nRiga tre", 0x4E)}});
    ASSERT_EQ(lastLine(run("diario")),
              "sincrex: diario: inviate 2, ricevute 0, cancellate 0, conflitti 0");
    // The second ARKIV has neither pages nor a state of its own, so all it ends up with must have
    // come from the items in the folder.
    const fs::path desk = dir / "desk" / "ARKIV";
    fs::create_directories(desk);
    ToolResult r = run("diario", folder, desk);
    EXPECT_EQ(lastLine(r), "sincrex: diario: inviate 0, ricevute 2, cancellate 0, conflitti 0");
    // Whole records are compared, attributes and trailing blanks included, not just the text.
    EXPECT_EQ(readPages(desk), readPages());
}

// A store as others may leave it: a key on two lines (the first one's record is the page),
// an archive that ends inside a record (blank cells after it) and before another (a blank
// page, no item).
TEST_F(SincrexTest, PagesAreReadAsTheStoreHoldsThem) {
    const std::vector<std::pair<std::string, Record>> lines = {
        {"05091997.dat", page("Primo")},
        {"06091997.dat", page("Doppio primo")},
        {"06091997.dat", page("Doppio secondo")},
        {"07091997.dat", page("Corto")},
        {"08091997.dat", page("Oltre la fine")}};
    {
        // Written by hand because writePages takes a map, which can hold neither a repeated key
        // nor an archive shorter than its index.
        std::ofstream index(arkiv / "120ASD12.IND", std::ios::binary);
        std::ofstream archive(arkiv / "120ASD12.DAT", std::ios::binary);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            index << lines[n].first << "\r\n";
            if (n < 4)
                archive.write(reinterpret_cast<const char*>(lines[n].second.data()),
                              n == 3 ? 1000 : 3200);
        }
    }
    // Five lines give three items: the repeated day counts once and 8 September, past the end of
    // the archive, reads as blank and so has nothing to send.
    ToolResult r = run("diario");
    EXPECT_EQ(lastLine(r), "sincrex: diario: inviate 3, ricevute 0, cancellate 0, conflitti 0")
        << r.out;
    // The missing name 19970908 matters as much as the three present: a blank page gets no item.
    EXPECT_EQ(files(), (std::vector<std::string>{kDay1, "19970906-diario@velmora.ics",
                                                 "19970907-diario@velmora.ics"}));
    EXPECT_NE(read(folder / "19970906-diario@velmora.ics").find("DESCRIPTION:Doppio primo"),
              std::string::npos);
    EXPECT_NE(read(folder / "19970907-diario@velmora.ics").find("DESCRIPTION:Corto"),
              std::string::npos);
    EXPECT_EQ(lastLine(run("diario")), "sincrex: diario: " + kQuiet);
}

// A state of the last run that is cut short or damaged anywhere is never taken for a
// smaller one: the run says so and writes nothing on either side.
TEST_F(SincrexTest, ADamagedStateStopsTheRun) {
    writePages({{"19970905", page("Primo giorno")}, {"20270101", page("Capodanno")}});
    ASSERT_EQ(run("diario").status, 0);
    fs::path stateFile;
    // The state is found by its extension, because its name is worked out from the folder as well
    // as the kind.
    for (const auto& e : fs::directory_iterator(arkiv))
        if (e.path().extension() == ".SIN") stateFile = e.path();
    ASSERT_FALSE(stateFile.empty());
    const std::string whole = read(stateFile);
    // The last line marks the state as complete. The cases below depend on it: one drops it,
    // another puts a line after it.
    const std::size_t end = whole.rfind("fine\r\n");
    ASSERT_NE(end, std::string::npos);
    auto pages = readPages();
    pages["19970905"] = page("Cambiato");  // what a run that trusted the state would send
    writePages(pages);
    // Where the first item line begins. The cases splice a line in front of it or cut 20 bytes
    // into it, so the head of the file stays intact and only the items are wrong.
    const std::size_t second = whole.find("voce\t");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"its first line alone", whole.substr(0, whole.find('\n') + 1)},
        {"without its last line", whole.substr(0, end)},
        {"cut inside an item", whole.substr(0, second + 20)},
        {"a line of another kind", whole.substr(0, second) + "altro\tx\r\n" + whole.substr(second)},
        {"a number that is none", whole.substr(0, second) +
                                      "voce\t20270102\tx.ics\tuno\t1\t1\t0\r\n" +
                                      whole.substr(second)},
        {"a line after the last", whole + "voce\t20270102\tx.ics\t1\t1\t1\t0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(stateFile, c.bytes);
        // Taken after the damaged state is written, so that the test's own write is not counted
        // against the run.
        const auto before = tags();
        ToolResult r = run("diario");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("illeggibile: nulla è stato fatto."), std::string::npos) << r.out;
        EXPECT_EQ(tags(), before);
    }
    // With the whole state back, the change made before the loop is still waiting and is sent as
    // one page. The refused runs neither lost it nor half sent it.
    write(stateFile, whole);
    EXPECT_EQ(lastLine(run("diario")),
              "sincrex: diario: inviate 1, ricevute 0, cancellate 0, conflitti 0");
}

// An item of another program keeps what velmora has no place for when the page changes:
// the same file, its alarm and attendee, the new text.
TEST_F(SincrexTest, AnItemKeepsWhatThePageHasNoPlaceFor) {
    write(folder / "tel-1.ics", foreignEvent("tel-1", "20270301T150000", "Dentista"));
    ASSERT_EQ(lastLine(run("diario")),
              "sincrex: diario: inviate 0, ricevute 1, cancellate 0, conflitti 0");
    auto pages = readPages();
    // Only the page's text changes. The item had its text in SUMMARY alone, so the run has to add
    // a DESCRIPTION and leave the rest of the event, its time of 15:00 included, as it was.
    pages["20270301"] = page("Dentista spostato alle 16");
    writePages(pages);
    EXPECT_EQ(lastLine(run("diario")),
              "sincrex: diario: inviate 1, ricevute 0, cancellate 0, conflitti 0");
    EXPECT_EQ(files(), std::vector<std::string>{"tel-1.ics"});
    const std::string item = read(folder / "tel-1.ics");
    for (const char* kept :
         {"UID:tel-1", "BEGIN:VALARM", "TRIGGER:-PT15M", "ATTENDEE:mailto:anna@example.com",
          "DTSTART:20270301T150000", "DESCRIPTION:Dentista spostato alle 16"})
        EXPECT_NE(item.find(kept), std::string::npos) << kept << "\n" << item;
}

// ---- the address book ----

std::string cardFile(const AddressRecord& r) {
    // A card that velmora makes is named after the entry's identity, so the record must come from
    // the stored book: one just built by entry() has not been through giveIdentities.
    return entryUid(r) + ".vcf";
}

struct BookCase {
    const char* what;
    std::function<void(SincrexTest&)> change;
    int status;
    std::string last;
    std::map<std::string, std::string> names;  // surname -> first name
    // A count and not a list of names, because the names of the cards follow from the identities
    // and are not known to the table.
    std::size_t files;
    std::function<void(SincrexTest&)> after = {};
};

// The result refers into book, or to the static blank when the surname is missing. A caller that
// passes a temporary such as readBook() must use or copy the entry within the same expression.
const AddressRecord& withSurname(const std::vector<AddressRecord>& book, const std::string& s) {
    for (const AddressRecord& r : book)
        if (field(r, 1) == s) return r;
    static AddressRecord none = blankRecord();
    return none;
}

TEST_F(SincrexTest, BookScenarios) {
    const std::map<std::string, std::string> start = {{"Rossi", "Mario"}, {"Bianchi", "Anna"}};
    // The name is looked up in the stored book at each call, so Rossi must still be there.
    // Changing the first name does not disturb it, since the identity and not the name gives the
    // file.
    auto rossiCard = [](SincrexTest& t) {
        return t.folder / cardFile(withSurname(t.readBook(), "Rossi"));
    };
    auto setField_ = [](SincrexTest& t, const std::string& surname, int f, const std::string& v) {
        // Works on records read back from the file, so each goes back with the identity it had. An
        // entry written anew without it would look like one removal and one addition instead of a
        // change.
        auto book = t.readBook();
        for (AddressRecord& r : book)
            if (field(r, 1) == surname) setField(r, f, v);
        t.writeBook(book);
    };
    const std::vector<BookCase> cases = {
        {"nothing changed", [](SincrexTest&) {}, 0, kQuiet, start, 2},
        {"an entry changed here",
         [&](SincrexTest& t) { setField_(t, "Rossi", 2, "Marco"); },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 0",
         {{"Rossi", "Marco"}, {"Bianchi", "Anna"}},
         2,
         [&](SincrexTest& t) {
             EXPECT_NE(t.read(rossiCard(t)).find("N:Rossi;Marco;"), std::string::npos);
         }},
        {"an entry removed here",
         [](SincrexTest& t) {
             auto book = t.readBook();
             // The record leaves the book altogether, unlike a cleared page that keeps its line,
             // so the expected names lose Bianchi as well.
             std::erase_if(book, [](const AddressRecord& r) { return field(r, 1) == "Bianchi"; });
             t.writeBook(book);
         },
         0,
         "inviate 0, ricevute 0, cancellate 1, conflitti 0",
         {{"Rossi", "Mario"}},
         1},
        {"an entry added here",
         [](SincrexTest& t) {
             auto book = t.readBook();
             book.push_back(entry({"", "Verdi", "Luca"}));
             t.writeBook(book);
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 0",
         {{"Rossi", "Mario"}, {"Bianchi", "Anna"}, {"Verdi", "Luca"}},
         3},
        {"a card changed there",
         [&](SincrexTest& t) {
             t.edit(rossiCard(t), "TEL;TYPE=cell:333 1234567", "TEL;TYPE=cell:333 7654321");
         },
         0, "inviate 0, ricevute 1, cancellate 0, conflitti 0", start, 2,
         [](SincrexTest& t) {
             EXPECT_EQ(field(withSurname(t.readBook(), "Rossi"), 10), "333 7654321");
         }},
        {"a card removed there",
         [&](SincrexTest& t) { fs::remove(rossiCard(t)); },
         0,
         "inviate 0, ricevute 0, cancellate 1, conflitti 0",
         {{"Bianchi", "Anna"}},
         1},
        {"a card added there",
         [](SincrexTest& t) {
             // The card has an identity from another program and its file is named to match; it
             // must be received under that name, leaving three files and no second card for the
             // same person.
             t.write(t.folder / "tel-9.vcf",
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:tel-9\r\nN:Neri;Rita\r\nFN:Rita Neri\r\n"
                     "NOTE:amica\r\nEND:VCARD\r\n");
         },
         0,
         "inviate 0, ricevute 1, cancellate 0, conflitti 0",
         {{"Rossi", "Mario"}, {"Bianchi", "Anna"}, {"Neri", "Rita"}},
         3},
        {"changed on both sides",
         [&](SincrexTest& t) {
             // The path is taken before either side is touched. The two edits fall on different
             // fields, the first name here and the mobile number there, to show that this still
             // counts as one conflict.
             const fs::path card = rossiCard(t);
             setField_(t, "Rossi", 2, "Marco");
             t.edit(card, "TEL;TYPE=cell:333 1234567", "TEL;TYPE=cell:333 7654321");
         },
         0,
         "inviate 1, ricevute 0, cancellate 0, conflitti 1",
         {{"Rossi", "Marco"}, {"Bianchi", "Anna"}},
         2,
         [&](SincrexTest& t) {
             // velmora's entry whole on the card; the other one among the entries gone.
             const std::string card = t.read(rossiCard(t));
             EXPECT_NE(card.find("N:Rossi;Marco;"), std::string::npos) << card;
             // The old number is back on the card although only the first name was changed here:
             // the sides are not merged field by field, one entry wins whole.
             EXPECT_NE(card.find("TEL;TYPE=cell:333 1234567"), std::string::npos) << card;
             setDataRoot(t.dir.string());
             std::vector<BookHistoryEntry> gone;
             ASSERT_EQ(listBookHistory(gone), 0);
             bool kept = false;
             for (const auto& g : gone) {
                 AddressRecord r;
                 // The losing card is recognised by its number, 333 7654321, which no other
                 // version of the entry ever had.
                 if (readBookHistoryEntry(g, r) == 0 && field(r, 10) == "333 7654321") kept = true;
             }
             EXPECT_TRUE(kept);
         }},
        {"an empty folder deletes nothing",
         [](SincrexTest& t) {
             for (const std::string& f : t.files()) fs::remove(t.folder / f);
         },
         1,
         "la cartella è vuota ma l'ultima sincronizzazione vi ha lasciato 2 voci: nulla è stato "
         "cancellato.",
         start, 0},
        {"a damaged card is named and left alone",
         [&](SincrexTest& t) {
             // Two cards in one file cannot stand for one entry. The run ends with status 1 and
             // all counts at 0, and neither the entry nor the file is removed.
             t.write(rossiCard(t),
                     "BEGIN:VCARD\r\nN:Rossi;Mario\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n");
         },
         1, kQuiet, start, 2},
    };
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(arkiv);
        fs::remove_all(folder);
        fs::create_directories(arkiv);
        fs::create_directories(folder);
        // Rossi's number is the eleventh value, field 10, the one that the card edits above expect
        // to find as TEL;TYPE=cell.
        writeBook({entry({"", "Rossi", "Mario", "", "", "", "", "", "", "", "333 1234567"}),
                   entry({"Acme", "Bianchi", "Anna"})});
        ToolResult first = run("rubrica");
        ASSERT_EQ(lastLine(first),
                  "sincrex: rubrica: inviate 2, ricevute 0, cancellate 0, conflitti 0")
            << first.out << first.err;
        c.change(*this);
        ToolResult r = run("rubrica");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string last = lastLine(r);
        EXPECT_TRUE(last.size() >= c.last.size() &&
                    last.compare(last.size() - c.last.size(), c.last.size(), c.last) == 0)
            << r.out << r.err;
        EXPECT_EQ(surnames(), c.names);
        EXPECT_EQ(files().size(), c.files);
        if (c.after) c.after(*this);
        if (c.status == 0) {
            const auto before = tags();
            ToolResult again = run("rubrica");
            EXPECT_EQ(lastLine(again), "sincrex: rubrica: " + kQuiet) << again.out;
            EXPECT_EQ(tags(), before);
        }
    }
}

// A phone's card keeps, through a change of one field in velmora, everything velmora has
// no field for, and the values it holds cut (a company longer than its field) as they were.
TEST_F(SincrexTest, ACardKeepsWhatTheEntryHasNoPlaceFor) {
    // 80 letters are more than the company field holds, so the entry has a cut copy. Sending that
    // back would shorten the ORG line, which the check below would notice.
    const std::string firm(80, 'F');
    write(folder / "tel-card.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:tel-card\r\nN:Gialli;Rita;;;\r\nFN:Rita Gialli\r\n"
          "ORG:" +
              firm +
              "\r\nTEL;TYPE=CELL:333 1\r\nTEL;TYPE=CELL:333 2\r\n"
              "EMAIL;TYPE=INTERNET:rita@example.com\r\nNOTE:nota\r\nBDAY:1980-01-02\r\n"
              "ADR;TYPE=WORK:;;Via Uno 1;Milano;MI;20100;IT\r\nADR;TYPE=HOME:;;Via Due "
              "2;Roma;RM;00100;IT\r\n"
              "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\nEND:VCARD\r\n");
    ASSERT_EQ(lastLine(run("rubrica")),
              "sincrex: rubrica: inviate 0, ricevute 1, cancellate 0, conflitti 0");
    auto book = readBook();
    ASSERT_EQ(book.size(), 1u);
    // The card has a work address in Milano and a home address in Roma; the entry takes the home
    // one, so the change to Ostia must reach that line alone.
    EXPECT_EQ(field(book[0], 6), "Roma");
    setField(book[0], 6, "Ostia");
    writeBook(book);
    EXPECT_EQ(lastLine(run("rubrica")),
              "sincrex: rubrica: inviate 1, ricevute 0, cancellate 0, conflitti 0");
    std::string card = read(folder / "tel-card.vcf");
    // Long card lines are folded with a line break and a blank. Removing those three bytes joins
    // them again; otherwise a long value such as the company could be split and not be found.
    for (std::size_t at; (at = card.find("\r\n ")) != std::string::npos;) card.erase(at, 3);
    const std::vector<std::string> keptLines = {"UID:tel-card",
                                                "ORG:" + firm,
                                                "TEL;TYPE=CELL:333 1",
                                                "TEL;TYPE=CELL:333 2",
                                                "EMAIL;TYPE=INTERNET:rita@example.com",
                                                "NOTE:nota",
                                                "BDAY:1980-01-02",
                                                "ADR;TYPE=WORK:;;Via Uno 1;Milano;MI;20100;IT",
                                                "ADR;TYPE=HOME:;;Via Due 2;Ostia;RM;00100;IT",
                                                "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ=="};
    for (const std::string& kept : keptLines)
        EXPECT_NE(card.find(kept), std::string::npos) << kept << "\n" << card;
}

// A full book goes to the folder and comes back into another ARKIV entry for entry, each
// with its identity; a second run has nothing to do.
TEST_F(SincrexTest, AFullBookComesBackWithItsIdentities) {
    std::vector<AddressRecord> book;
    // Fills the book to its limit, with a number in each surname and phone so that no two entries
    // are equal. Every third entry, from i = 0, also has a company.
    for (int i = 0; i < kMaxRecords; ++i)
        book.push_back(
            entry({i % 3 ? "" : "Ditta " + std::to_string(i), "Cognome" + std::to_string(i), "Nome",
                   "Via Roma", std::to_string(i % 100), "00100", "Roma", "RM",
                   "06 " + std::to_string(100000 + i)}));
    writeBook(book);
    ASSERT_EQ(lastLine(run("rubrica")),
              "sincrex: rubrica: inviate 255, ricevute 0, cancellate 0, conflitti 0");
    EXPECT_EQ(files().size(), 255u);
    EXPECT_EQ(lastLine(run("rubrica")), "sincrex: rubrica: " + kQuiet);
    const fs::path desk = dir / "desk" / "ARKIV";
    fs::create_directories(desk);
    EXPECT_EQ(lastLine(run("rubrica", folder, desk)),
              "sincrex: rubrica: inviate 0, ricevute 255, cancellate 0, conflitti 0");
    // The entries may arrive in another order, so whole records are sorted before the comparison.
    // They are compared as raw bytes, and the identity therefore has to match as well as the
    // fields.
    auto bytes = [](const std::vector<AddressRecord>& b) {
        std::vector<std::string> out;
        for (const AddressRecord& r : b)
            out.emplace_back(reinterpret_cast<const char*>(&r), kRecordSize);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(bytes(readBook(desk)), bytes(readBook()));
}

// A record the run needs that cannot be read stops the run before anything is written on
// either side: a page whose read failed is never taken for a blank one.
TEST_F(SincrexTest, APageThatCannotBeReadStopsTheRunBeforeAnyWrite) {
    writePages({{"19970905", page("Primo giorno")}, {"20270101", page("Capodanno")}});
    ASSERT_EQ(run("diario").status, 0);
    auto pages = readPages();
    pages["19970905"] = page("Secondo testo");
    writePages(pages);
    {
        // The sync is called in this process because a fault injected here would not reach the
        // separate program that run() starts.
        setDataRoot(dir.string());
        SyncRun sync;
        sync.folder = fs::canonical(folder).string();
        sync.shownFolder = "vdir";
        // Built from the canonical path, so that it names the same state the program wrote in the
        // first run. With another name this run would have no earlier state to compare with.
        sync.stateName = syncStateName("diario", sync.folder);
        // The lock lives in this block, which ends before the separate process below works on the
        // same ARKIV.
        StoreRunLock lock;
        ASSERT_EQ(lock.hold("ARKIV"), StoreLockResult::held);
        const auto before = tags();
        // The run's pass over the archive reads; the page read again to be sent does not.
        injectFileFault({FileOp::read, "120ASD12.DAT", EIO, 1, -1});
        SyncReport report;
        const int result = syncDiary(sync, report);
        clearFileFaults();
        // The failure must show in the result and in the report, and the equal tags show that it
        // came before the first write on either side.
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(report.incomplete);
        EXPECT_EQ(tags(), before) << ::testing::PrintToString(report.lines);
    }
    // With the fault gone the page is still seen as changed and is sent, so the stopped run did
    // not record it as synced.
    EXPECT_EQ(run("diario").status, 0);
    EXPECT_NE(read(folder / kDay1).find("DESCRIPTION:Secondo testo"), std::string::npos);
}

// ---- another program writing an item while a run works ----

// What another program does to an item at the very moment a run puts its new version in
// place (just before the rename, after every look the run took at the item).
enum class Other { replaced, rewrittenInPlace, removed, created };
// The plan for one intervention, filled in by the test. Afterwards bytes holds what the other
// program left, to compare with the file, and done tells whether the moment came at all.
struct OtherWriter {
    std::string file;  // the item's name
    Other what;
    std::string from, to;  // replaced, rewritten: every `from` of the item becomes `to`
    std::string bytes;     // created: the new item; afterwards: what the other program left
    bool done = false;
};
// Global because the hook is called with the file call alone and has no other way to get at the
// plan.
OtherWriter gOther;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains what it replaces
    // does not loop: "a" to "aa" in "ab" gives "aab". from must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

void otherWrites(const FileCall& c) {
    // Acts once, on the first rename whose target is the item. Renames to other names, as for
    // other items or the state, pass by untouched.
    if (c.op != FileOp::rename || gOther.done || fs::path(c.newName).filename() != gOther.file)
        return;
    gOther.done = true;
    const fs::path path(c.newName);
    std::string now;
    // For a created item there is nothing to read yet, and now stays empty.
    if (fs::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        now.assign(std::istreambuf_iterator<char>(in), {});
    }
    switch (gOther.what) {
        case Other::replaced:
        case Other::created: {  // as a vdir writer does: a new file renamed over the name
            if (gOther.what == Other::replaced)
                gOther.bytes = replaceAll(now, gOther.from, gOther.to);
            // The new bytes come in under the item's name as a different file, so the inode
            // changes, as it does with programs that write a temporary file and rename it.
            const fs::path temp = path.parent_path() / ".other.tmp";
            std::ofstream(temp, std::ios::binary) << gOther.bytes;
            fs::rename(temp, path);
            break;
        }
        case Other::rewrittenInPlace: {  // same file, same size, its time put back
            gOther.bytes = replaceAll(now, gOther.from, gOther.to);
            // Writing over the old bytes keeps the size only if both texts are equally long:
            // "Primo giorno" and "Primo saluto" have 12 letters, "Mario" and "Mirko" 5.
            ASSERT_EQ(gOther.bytes.size(), now.size());
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            const int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, gOther.bytes.data(), gOther.bytes.size(), 0),
                      static_cast<ssize_t>(gOther.bytes.size()));
            // futimens takes the access time first and the modification time second. With the old
            // times back, inode, size and modification time all match what the run saw before.
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(futimens(fd, times), 0);
            close(fd);
            break;
        }
        case Other::removed:
            fs::remove(path);
            gOther.bytes.clear();
            break;
    }
}

// A run of sincrex in this process, with the other program at work.
SyncReport runWithOtherWriter(const fs::path& dir, const fs::path& folder, bool book) {
    setDataRoot(dir.string());
    history::setOrigin("sincrex");
    SyncRun run;
    run.folder = fs::canonical(folder).string();
    run.shownFolder = "vdir";
    run.stateName = syncStateName(book ? "rubrica" : "diario", run.folder);
    SyncReport report;
    StoreRunLock lock;
    EXPECT_EQ(lock.hold("ARKIV"), StoreLockResult::held);
    // The hook is set for the sync call alone; left in place it would also act on renames made by
    // later steps of the test.
    setFileCallHook(otherWrites);
    const int result = book ? syncBook(run, BookFiles{}, report) : syncDiary(run, report);
    setFileCallHook(nullptr);
    EXPECT_EQ(result, 0);
    return report;
}

// Another program changes, rewrites in place (same size and time), removes or creates an
// item between a run's read of it and its rename: its file stays byte for byte, the run
// names it and leaves it for the next run (status 0: nothing failed), the state does not
// take it for synced, and the next run finds the conflict, keeps velmora's version, sends
// it and keeps the other program's in the history.
TEST_F(SincrexTest, AnItemChangedByAnotherProgramDuringTheRunIsNotOverwritten) {
    struct Case {
        const char* what;
        bool book;
        Other other;
    };
    const Case cases[] = {
        {"page, replaced", false, Other::replaced},
        {"page, rewritten in place", false, Other::rewrittenInPlace},
        {"page, removed", false, Other::removed},
        {"page, created", false, Other::created},
        {"card, replaced", true, Other::replaced},
        {"card, rewritten in place", true, Other::rewrittenInPlace},
        {"card, removed", true, Other::removed},
        {"card, created", true, Other::created},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are emptied, so neither state nor history of an earlier case can supply the
        // conflict or the kept version checked below.
        for (const fs::path& d : {arkiv, folder}) {
            fs::remove_all(d);
            fs::create_directories(d);
        }
        const std::string kind = c.book ? "rubrica" : "diario";
        const bool created = c.other == Other::created;
        // Clears done and the bytes of the previous case; with done still set the hook would do
        // nothing.
        gOther = {};
        gOther.what = c.other;
        std::string mine;  // velmora's new text, that the item gets in the end
        std::string theirs = c.book ? "Mirko" : "Primo saluto";
        if (!c.book) {
            // A second item, untouched: a folder left empty is never taken for removals.
            writePages({{"19970905", page("Primo giorno")}, {"20270101", page("Capodanno")}});
            ASSERT_EQ(run("diario").status, 0);
            auto pages = readPages();
            mine = created ? "Nuova" : "Secondo testo";
            pages[created ? "20270215" : "19970905"] = page(mine);
            writePages(pages);
            gOther.file = created ? "20270215-diario@velmora.ics" : kDay1;
            gOther.from = "Primo giorno";
            gOther.to = theirs;
            if (created) {  // the other laptop's version of the day, through the server
                theirs = "Dal portatile";
                const fs::path laptop = dir / "laptop" / "ARKIV", out = dir / "laptop" / "vdir";
                fs::create_directories(laptop);
                fs::create_directories(out);
                writePages({{"20270215", page(theirs)}}, laptop);
                // The program itself makes the other laptop's item, so it has the same name for
                // the same day and differs in its text, as two stores meeting on one server would
                // have it.
                ASSERT_EQ(run("diario", out, laptop).status, 0);
                gOther.bytes = read(out / gOther.file);
            }
        } else {
            writeBook({entry({"", "Rossi", "Mario", "", "", "", "", "", "06 1234567"}),
                       entry({"", "Verdi", "Luca"})});
            ASSERT_EQ(run("rubrica").status, 0);
            // Read back so that the entries have their identities; Rossi was written first and is
            // book[0].
            auto book = readBook();
            mine = created ? "Anna" : "Marco";
            if (created)
                book.push_back(entry({"", "Bianchi", "Anna"}));
            else
                setField(book[0], 2, mine);
            writeBook(book);
            // The book is read again after writing, because a new Bianchi gets her identity only
            // in writeBook. The entry is copied, as the book it comes from is gone after this
            // line.
            const AddressRecord target = withSurname(readBook(), created ? "Bianchi" : "Rossi");
            gOther.file = cardFile(target);
            gOther.from = "Mario";
            gOther.to = theirs;
            if (created) {
                theirs = "Annalisa";
                // The card has the entry's own UID and file name, so both programs claim the same
                // item and the next run must see one conflict, not two people.
                gOther.bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + entryUid(target) +
                               "\r\nFN:Annalisa Bianchi\r\nN:Bianchi;Annalisa;;;\r\n"
                               "TEL;TYPE=CELL:3471112222\r\nEND:VCARD\r\n";
            }
        }

        const SyncReport report = runWithOtherWriter(dir, folder, c.book);
        // Without this check a run that never tried to replace the item would pass the comparisons
        // that follow.
        ASSERT_TRUE(gOther.done) << "the run put no new version of " << gOther.file;
        const fs::path item = folder / gOther.file;
        if (c.other == Other::removed)
            EXPECT_FALSE(fs::exists(item));
        else
            EXPECT_EQ(read(item), gOther.bytes);
        // The word agrees with the kind: "cambiata" for a card (voce), "cambiato" for a page's
        // item.
        const std::string named = gOther.file + ": cambiat" + (c.book ? "a" : "o") +
                                  " durante la sincronizzazione, al prossimo giro.";
        EXPECT_TRUE(std::any_of(report.lines.begin(), report.lines.end(),
                                [&](const std::string& l) { return l.find(named) != l.npos; }))
            << ::testing::PrintToString(report.lines);
        EXPECT_FALSE(report.incomplete);
        // The version that was held back must not be counted as sent.
        EXPECT_EQ(report.sent, 0);
        SyncState state;
        ASSERT_EQ(readSyncState(syncStateName(kind, fs::canonical(folder).string()), state), 1);
        // The state may still list the item, but not with the tag the file has now. If it did, the
        // next run would see no change in the folder and replace the other program's text without
        // a conflict.
        const vdir::Tag now = vdir::tagOf(item.string());
        for (const auto& [key, synced] : state.items)
            EXPECT_FALSE(synced.file == gOther.file && synced.tag.exists() && synced.tag == now)
                << "the state takes the other program's item for synced";

        // The next run: a conflict, velmora's version sent, the other kept.
        ToolResult next = run(kind);
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_NE(lastLine(next).find("conflitti 1"), std::string::npos) << next.out;
        const std::string sent = read(item);
        // For a changed card this is "N:Rossi;Marco", for a created one "N:Bianchi;Anna", for a
        // page its DESCRIPTION: in each case the text made in velmora.
        EXPECT_NE(sent.find(c.book ? "N:" + std::string(created ? "Bianchi;" : "Rossi;") + mine
                                   : "DESCRIPTION:" + mine),
                  std::string::npos)
            << sent;
        // A removed item left no text that could be kept.
        if (c.other != Other::removed) {
            bool kept = false;
            if (c.book) {
                setDataRoot(dir.string());
                std::vector<BookHistoryEntry> left;
                ASSERT_EQ(listBookHistory(left), 0);
                for (const BookHistoryEntry& e : left) {
                    AddressRecord r;
                    // The other program's card is recognised by its first name, Mirko or Annalisa,
                    // which velmora's side never had.
                    kept = kept || (readBookHistoryEntry(e, r) == 0 && field(r, 2) == theirs);
                }
            } else {
                kept = anyHolds(versionsOf(dir, created ? "15022027.dat" : "05091997.dat"), theirs);
            }
            EXPECT_TRUE(kept) << theirs << " is not in the history";
        }
        // Once the conflict is settled both sides agree, so a further run finds nothing to do.
        EXPECT_EQ(lastLine(run(kind)), "sincrex: " + kind + ": " + kQuiet);
    }
}

// ---- the folder's renames failing, or missing from the file system ----

// At each rename (or link) of vdir in turn: an error the call meets, and what another
// program does just before it.
enum class Act { none, replace, createNewer };
// The default lets the call go through undisturbed; such an entry still stands for a rename that
// must take place.
struct AtCall {
    int error = 0;
    Act act = Act::none;
};
struct RenameScript {
    fs::path item;
    std::vector<AtCall> calls;
    // How many entries have been used up. The test compares it with the script's length to catch a
    // path that ended too early; calls after the script's end are let through and not counted.
    std::size_t seen = 0;
};
RenameScript gScript;

void scriptedRename(const FileCall& c) {
    if (c.op != FileOp::rename || gScript.seen >= gScript.calls.size()) return;
    // The entry is used up before it acts, so each call meets its own step and the next call the
    // following one.
    const AtCall at = gScript.calls[gScript.seen++];
    if (at.act != Act::none) {  // a new file renamed over the item's name
        const fs::path temp = gScript.item.parent_path() / ".other.tmp";
        // The two texts differ, so the test can tell afterwards which of the other program's files
        // ended where.
        std::ofstream(temp, std::ios::binary) << (at.act == Act::replace ? "theirs" : "newer");
        fs::rename(temp, gScript.item);
    }
    // Set from inside the hook, just ahead of the call it is meant for, so that the error falls on
    // this rename and on no earlier one.
    if (at.error) injectFileFault({FileOp::rename, "", at.error, 0, 1});
}

// On a file system that cannot exchange names or refuse to replace one, without hard
// links, or with a rename that fails: a write or removal still ends with the item the one
// it should be, and no file another program wrote is ever deleted, even where it cannot be
// put back in the item's place; nothing of a run's own is left behind.
TEST_F(SincrexTest, TheFolderKeepsEveryVersionWhateverItsRenamesDo) {
    struct Case {
        const char* what;
        bool exists, remove;
        std::vector<AtCall> calls;
        vdir::WriteResult result;
        std::vector<std::string> kept;  // every file's bytes afterwards (hidden ones too)
        std::string item;               // the item's bytes after ("" none)
        // A file at the name the run would take for its own (another program's, left there
        // by a put back that failed in a run of the same process number).
        bool leftAtTemp = false;
    };
    using R = vdir::WriteResult;
    // On Linux a rename with flags gives EINVAL where the file system does not support the flag
    // and ENOSYS where the kernel lacks the call. Both must lead to another way of writing, not to
    // a failed run.
    const int inval = EINVAL, nosys = ENOSYS;
    // In "swap back fails", theirs takes the name just before the exchange, which then puts mine
    // in place and theirs at the temporary name. The content shows the mistake, the second
    // exchange meets EIO, and both files stay: mine as the item, theirs beside it. With a newer
    // file arriving before a second exchange that works, theirs returns to the item's name and
    // newer is what remains beside it.
    const Case cases[] = {
        {"replaced, no exchange", true, false, {{inval}}, R::written, {"mine"}, "mine"},
        {"replaced, no call for it", true, false, {{nosys}}, R::written, {"mine"}, "mine"},
        {"new, no no-replace", false, false, {{inval}}, R::written, {"mine"}, "mine"},
        {"new, no links either", false, false, {{inval}, {EPERM}}, R::written, {"mine"}, "mine"},
        {"new, one made meanwhile, no no-replace",
         false,
         false,
         {{inval, Act::replace}},
         R::changedMeanwhile,
         {"theirs"},
         "theirs"},
        {"replaced meanwhile, swap back fails",
         true,
         false,
         {{0, Act::replace}, {EIO}},
         R::failed,
         {"mine", "theirs"},
         "mine"},
        {"replaced meanwhile, a newer one before the swap back",
         true,
         false,
         {{0, Act::replace}, {0, Act::createNewer}},
         R::changedMeanwhile,
         {"newer", "theirs"},
         "theirs"},
        {"removed, replaced meanwhile",
         true,
         true,
         {{0, Act::replace}},
         R::changedMeanwhile,
         {"theirs"},
         "theirs"},
        {"removed, replaced meanwhile, no no-replace",
         true,
         true,
         {{0, Act::replace}, {inval}},
         R::changedMeanwhile,
         {"theirs"},
         "theirs"},
        {"removed, replaced meanwhile, put back fails",
         true,
         true,
         {{0, Act::replace}, {EIO}},
         R::failed,
         {"theirs"},
         ""},
        {"removed, replaced meanwhile, no links, rename fails",
         true,
         true,
         {{0, Act::replace}, {inval}, {EPERM}, {EIO}},
         R::failed,
         {"theirs"},
         ""},
        {"removed, replaced meanwhile, a newer one before the put back",
         true,
         true,
         {{0, Act::replace}, {0, Act::createNewer}},
         R::changedMeanwhile,
         {"newer", "theirs"},
         "newer"},
        {"replaced, a file at the temporary name",
         true,
         false,
         {{}},
         R::written,
         {"left", "mine"},
         "mine",
         true},
        {"removed, a file at the temporary name", true, true, {{}}, R::written, {"left"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string f = folder.string();
        const fs::path item = folder / "a.ics";
        // For an item that does not exist yet, expected keeps its default and content no value,
        // which tells writeItem that the name should be free.
        vdir::Tag expected;
        std::optional<uint64_t> content;
        if (c.exists) {
            write(item, "old");
            std::string bytes;
            // Read through vdir as a run would do, so that tag and digest describe the same old
            // bytes; these are what the write or removal later holds against the file it finds.
            ASSERT_EQ(vdir::readItem(f, "a.ics", bytes, expected), 0);
            content = vdir::contentDigest(bytes);
        }
        // The name has the form a run takes for its temporary file, process number included. The
        // run must neither overwrite nor delete what stands there, so "left" has to survive both a
        // write and a removal.
        if (c.leftAtTemp) write(folder / (".a.ics." + std::to_string(getpid()) + ".tmp"), "left");
        gScript = {item, c.calls, 0};
        setFileCallHook(scriptedRename);
        vdir::Tag tag;
        const vdir::WriteResult result =
            c.remove ? vdir::removeItem(f, "a.ics", expected, content)
                     : vdir::writeItem(f, "a.ics", "mine", expected, tag, content);
        setFileCallHook(nullptr);
        // Takes away a fault that no call met, which would otherwise strike in the next case.
        clearFileFaults();
        EXPECT_EQ(result, c.result);
        // Each scripted call has to happen: if the fallback after EINVAL were skipped, the files
        // could still look right while the path the case is about was never taken.
        EXPECT_EQ(gScript.seen, c.calls.size()) << "renames the script did not reach";
        std::vector<std::string> kept;
        // The listing includes hidden files, so a temporary file that the run forgot shows up as
        // an extra text. The contents are sorted, and the table lists them in the same order.
        for (const std::string& name : files()) kept.push_back(read(folder / name));
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << ::testing::PrintToString(files());
        EXPECT_EQ(fs::exists(item) ? read(item) : "", c.item);
    }
}

}  // namespace
