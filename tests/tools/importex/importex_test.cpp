// importex run as a program: its messages and statuses, the fixtures of other programs'
// files, the book it leaves, and the round trip from elentex.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/book/book_history.h"
#include "store/book/entry_identity.h"
#include "store/book/record_order.h"
#include "tests/tools/elentex/tool_process.h"
#include "tests/tools/importex/book_records.h"

namespace {

namespace fs = std::filesystem;

// Runs the importex program, and for round trips elentex, as child processes in a fresh temporary
// directory, then compares what they print, their exit status and the bytes they leave on disk. A
// typical test writes a source file, runs the tool with that directory as its working place, and
// decodes the book back into rows of text fields for comparison. The tests share nothing on disk,
// but inside one test the runs often build on each other, so the order of runs matters there.
// Expected messages are matched whole, so a change of wording or of a count in the tool must be
// repeated here.
const std::string kBook = "ARKIV/120asd12.rub";

// The fixture owns one scratch directory per test; names passed to its helpers are relative to
// that directory, apart from fixture(), which reads from FIXTURES_DIR.
class ImportexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template must be a writable string and
        // becomes the real path only after the call.
        std::string tmpl = (fs::temp_directory_path() / "importex-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The default book directory is made beforehand, so that runs do not print the messages
        // about creating it; IntoADirectoryThatDoesNotExist removes it again to get them.
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The blank VELMORA_DIR goes first and the test's own entries after it, so that a test can
    // name another directory; without it a value from the developer's environment would move the
    // book out of the scratch directory.
    ToolResult run(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8",
                   const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"VELMORA_DIR="};  // unset unless a test sets it
        all.insert(all.end(), env.begin(), env.end());
        return runTool(IMPORTEX_PATH, args, "", dir, locale, all);
    }
    ToolResult elentex(const std::vector<std::string>& args) {
        return runTool(ELENTEX_PATH, args, "", dir);
    }
    // Binary mode keeps CR LF and code page bytes as given. The temporary stream is closed at the
    // end of the statement, so the bytes are in the file before a tool is started.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A file that does not exist reads as an empty string, not as an error, so callers that need
    // the file must also check a size or the contents.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Like read(), this yields an empty string when the fixture is missing; the test then fails on
    // the messages it compares, not here.
    std::string fixture(const std::string& name) {
        std::ifstream in(std::string(FIXTURES_DIR) + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

// Puts records in the book's own order, as importex leaves them. The sort is stable, so records
// that compare equal keep the order they were given in; the argument is a copy, so the caller's
// list is untouched.
std::vector<AddressRecord> sorted(std::vector<AddressRecord> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return compareRecords(a, b) < 0; });
    return records;
}

const std::string kUsageStart = "IMPORTEX 1.0 - contatti vCard e CSV nella rubrica di velmora\n\n";
// Printed alone by "/?" and by command line errors; "-h" and "--help" print it too but continue
// after it, which is why those two are tested apart from the table.
const std::string kUsage = kUsageStart +
                           "Aggiunge al file rubrica 120ASD12.RUB i contatti di un file vCard\n"
                           "(2.1, 3.0, 4.0) o CSV (quello scritto da ELENTEX formato=csv).\n\n"
                           "Sintassi:\n\t\tIMPORTEX <sorgente> [path ARkiv]\n"
                           "esempio:\n\t\tIMPORTEX contatti.vcf C:\\Velmora\\ARkiv\n\n"
                           "Senza path la rubrica è quella di ARKIV nella directory corrente\n"
                           "(o nella directory VELMORA_DIR, se è impostata).\n";

// ---- Messages that end a run before the book is touched ----

TEST_F(ImportexTest, CommandLineAndSourceMessages) {
    // The complaint goes to standard error while the usage text goes to standard output, so the
    // two are compared separately.
    const std::string missing = "\nhai omesso un parametro obbligatorio...\n";
    // Nobody opens the other end of this FIFO, so a tool that simply opened it for reading would
    // block; the hung check below catches that.
    ASSERT_EQ(mkfifo((dir / "pipe.vcf").c_str(), 0600), 0);
    // Plain text with a comma in its first line, so a comma alone must not make a source pass as
    // CSV. The same file later stands where a directory is expected.
    write("notes.txt", "Caro diario,\noggi...\n");
    write("ok.vcf", "BEGIN:VCARD\r\nFN:Ana\r\nEND:VCARD\r\n");
    write("big.vcf", "");
    // resize_file sets the length without writing the contents here: 64 << 20 is 67108864 bytes,
    // and the one added byte makes 67108865.
    fs::resize_file(dir / "big.vcf", (64u << 20) + 1);  // past what any address book needs
    // One command line with the exact text expected on each stream. A lone "\a" in out is the bell
    // character, which goes to standard output while the message itself goes to standard error.
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    // Help is recognised in either position and ends with status 0. Errors give status 1, and
    // those about the number of arguments repeat the usage, while an unknown option only points to
    // --help.
    const std::vector<Case> cases = {
        {{"/?"}, kUsage, "", 0},
        {{"ok.vcf", "?"}, kUsage, "", 0},
        {{"--version"}, "importex 1.0\n", "", 0},
        {{}, kUsage, missing, 1},
        {{""}, kUsage, missing, 1},
        {{"ok.vcf", ""}, kUsage, missing, 1},
        {{"ok.vcf", "ARKIV", "third"}, kUsage, "\nlinea di comando errata...\n", 1},
        {{"-q"}, "", "importex: opzione sconosciuta: -q\nper l'aiuto: importex --help\n", 1},
        {{"ok.vcf", "--force"},
         "",
         "importex: opzione sconosciuta: --force\nper l'aiuto: importex --help\n",
         1},
        {{"nosuch.vcf"}, "\a", "nosuch.vcf: file non trovato.\n", 1},
        {{"ARKIV"}, "\a", "ARKIV: accesso negato.\n", 1},
        {{"/dev/zero"}, "\a", "/dev/zero: accesso negato.\n", 1},
        {{"pipe.vcf"}, "\a", "pipe.vcf: accesso negato.\n", 1},
        // A regular file whose first read fails (EIO): an error, never an empty source.
        {{"/proc/self/mem"}, "\a", "/proc/self/mem: errore di lettura.\n", 1},
        {{"notes.txt"}, "\a", "notes.txt: formato non valido.\n", 1},
        {{"big.vcf"}, "\a", "big.vcf: non c'è abbastanza memoria.\n", 1},
        {{"ok.vcf", "nodir"}, "\a", "nodir: path non trovato.\n", 1},
        {{"ok.vcf", "notes.txt"}, "\a", "notes.txt: path non trovato.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.err);
        ToolResult r = run(c.args);
        // Checked first because a run that had to be stopped makes the other differences below
        // meaningless.
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        // None of these runs may leave a book behind, not even an empty one.
        EXPECT_FALSE(fs::exists(dir / kBook));
    }
    for (const char* help : {"-h", "--help"}) {
        ToolResult r = run({"ok.vcf", help});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with kUsage.
        EXPECT_EQ(r.out.rfind(kUsage, 0), 0u) << r.out;
        // The search starts past kUsage, so the match has to come from the longer help and not
        // from the short text.
        EXPECT_NE(r.out.find("--version", kUsage.size()), std::string::npos);
        EXPECT_NE(r.out.find("255 voci", kUsage.size()), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / kBook));
}

// ---- Files of other programs ----

struct FixtureCase {
    const char* file;
    // The closing line is part of the comparison. Its last count adds up repeated properties:
    // NICKNAME, EMAIL x2, ADR x2, BDAY, CATEGORIES and TEL x2 make 1+2+2+1+1+2 = 9 in the webmail
    // case.
    std::string out;
    // A row has 13 columns: company, surname, first name, street, house number, postcode, town,
    // province, four phone numbers and the web address. Blank columns are written out, since rows
    // are compared whole.
    std::vector<std::vector<std::string>> book;  // in book order
};

// The rows stand in book order, which need not be the order of the source: the pizzeria comes
// first in the groups book by its company name. The shortened web address in the folded case is
// exactly 40 characters long, the width that roundTripBooks() fills for that field.
const std::vector<FixtureCase> kFixtures = {
    {"phone-2.1.vcf",
     "scartato: Alvaro Nicolò: EMAIL, NOTE, PHOTO, X-ANDROID-CUSTOM, ADR, TEL\n"
     "troncato: Long Line: via o piazza\n"
     "importati 3, aggiornati 0, già presenti 0, troncati 1, scartati 6\n",
     {{"", "Alvaro", "Nicolò", "Via dell'Università", "5", "47121", "Forlì", "FC", "06 5551234", "",
       "+39 333 1234567", "", ""},
      {"", "Città", "Lucì", "", "", "", "", "", "06 111", "", "", "06 999", ""},
      {"", "Long", "Line", "Viale della Repubblica Italiana", "", "", "Roma", "", "", "", "", "",
       ""}}},
    {"groups-3.0.vcf",
     "scartato: Bianchi Giulia Maria: X-ABADR, EMAIL, N\n"
     "importati 2, aggiornati 0, già presenti 0, troncati 0, scartati 3\n",
     {{"Pizzeria Da Gino", "", "", "", "", "", "", "", "", "0541 22222", "", "", ""},
      {"Studio Bianchi, Amministrazione", "Bianchi", "Giulia Maria", "Corso Buenos Aires", "12",
       "20124", "Milano", "MI", "+39 02 1234567", "02 7654321", "339 0000000", "",
       "https://studio.example.it/"}}},
    // Two numbers of one type: the second never in another type's field (a mobile is no
    // fax); it is dropped, like one past the four, the e-mails, the nickname, the second
    // address, the birthday and the country.
    {"webmail-3.0.vcf",
     "scartato: Ferri Marco: NICKNAME, EMAIL x2, ADR x2, BDAY, CATEGORIES, TEL x2\n"
     "importati 1, aggiornati 0, già presenti 0, troncati 0, scartati 9\n",
     {{"Ferri & Figli S.n.c.", "Ferri", "Marco", "Via Indipendenza", "8", "40121", "Bologna", "BO",
       "051 123456", "051 765432", "+39 320 111 2222", "", "http://ferri.example.it"}}},
    {"mail-4.0.vcf",
     "scartato: Sarti Elena: EMAIL, NOTE, TITLE\n"
     "importati 1, aggiornati 0, già presenti 0, troncati 0, scartati 3\n",
     {{"Biblioteca Comunale, Sezione ragazzi", "Sarti", "Elena", "Via Baccarini", "3", "48121",
       "Ravenna", "RA", "", "0544 482112", "333 9876543", "0544 482199",
       "https://biblioteca.example.org"}}},
    {"folded-4.0.vcf",
     "troncato: Dell'Acqua Francesca: sito internet\n"
     "scartato: Dell'Acqua Francesca: NOTE, ADR\n"
     "troncato: Wang: nome (senza forma: U+5C0F U+660E)\n"
     "non importato: contatto n. 3: nessun dato per i campi della rubrica\n"
     "importati 2, aggiornati 0, già presenti 0, troncati 2, scartati 2\n",
     {{"", "Dell'Acqua", "Francesca", "Via Nazionale", "200", "00184", "Roma", "RM",
       "+39-06-4881234", "", "+39-345-1112223", "", "https://www.example.org/una/pagina/molto"},
      {"Società \"Il Ponte\" - ImportEURxport", "Wang", "", "", "", "", "", "", "", "", "", "",
       ""}}},
};

TEST_F(ImportexTest, FilesOfOtherProgramsIntoAnEmptyBook) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        // Without this the contacts of the previous fixture would stay in the book and show up in
        // the rows and counts.
        fs::remove(dir / kBook);
        write("in.vcf", fixture(c.file));
        ToolResult r = run({"in.vcf"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        std::string book = read(kBook);
        // The size is compared as well as the fields, so that stray bytes after the last record
        // are noticed.
        EXPECT_EQ(book.size(), c.book.size() * kRecordSize);
        EXPECT_EQ(fieldsOfBook(book), c.book);
        // Every entry has an identity of its own.
        std::set<std::string> ids;
        // Steps from one record's link field to the next: the first lies at kLinkOffset, the
        // following ones kRecordSize further on. Four zero bytes would mean no identity, and
        // insert() reports false when two entries share one.
        for (std::size_t at = kLinkOffset; at < book.size(); at += kRecordSize) {
            EXPECT_NE(book.substr(at, 4), std::string(4, '\0'));
            EXPECT_TRUE(ids.insert(book.substr(at, 4)).second);
        }
    }
}

// Another program's entries stay; what is there already is not added twice; a run that
// adds nothing leaves the file as it was.
TEST_F(ImportexTest, AddsToTheBookOnDiskInBookOrder) {
    // The second record has the same fields as the first row of the groups fixture, so that
    // contact has to count as already present while Bianchi is new.
    std::vector<AddressRecord> old = {
        recordOf({"", "Zeta"}),
        recordOf({"Pizzeria Da Gino", "", "", "", "", "", "", "", "", "0541 22222"})};
    write(kBook, bookBytes(old));
    write("in.vcf", fixture("groups-3.0.vcf"));
    ToolResult r = run({"in.vcf"});
    EXPECT_EQ(r.out,
              "scartato: Bianchi Giulia Maria: X-ABADR, EMAIL, N\n"
              "importati 1, aggiornati 0, già presenti 1, troncati 0, scartati 3\n");
    EXPECT_EQ(r.status, 0);
    std::vector<std::vector<std::string>> book = fieldsOfBook(read(kBook));
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[0][1], "Zeta");  // a blank company sorts first
    EXPECT_EQ(book[1][0], "Pizzeria Da Gino");
    EXPECT_EQ(book[2][1], "Bianchi");

    // The file's state is taken after the first run, as the second one is expected to change
    // nothing.
    struct stat before {
    }, after{};
    ASSERT_EQ(stat((dir / kBook).c_str(), &before), 0);
    r = run({"in.vcf", "arkiv/"});  // the directory found without regard to case
    // A contact that is already present gets no "scartato" line and adds nothing to the last
    // count, so the 3 of the first run becomes 0 here although the source is the same.
    EXPECT_EQ(r.out, "importati 0, aggiornati 0, già presenti 2, troncati 0, scartati 0\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(stat((dir / kBook).c_str(), &after), 0);
    // Putting a new file in the book's place would give the name another inode, even with the same
    // bytes in it, so the inode shows more than a comparison of contents.
    EXPECT_EQ(before.st_ino, after.st_ino);  // not rewritten
}

TEST_F(ImportexTest, NeverPast255Entries) {
    std::vector<AddressRecord> old;
    // Numbers from 1000 to 1253 all have four digits, so sorting the names as text gives the same
    // order as counting, and the book starts out in order.
    for (int i = 0; i < 254; ++i) old.push_back(recordOf({"", "Voce " + std::to_string(1000 + i)}));
    write(kBook, bookBytes(old));
    write("in.vcf", fixture("groups-3.0.vcf"));
    ToolResult r = run({"in.vcf"});
    // One place is free. Bianchi takes it and the pizzeria is refused, so places go in the order
    // of the source and not in book order, where the pizzeria would come first.
    EXPECT_EQ(r.out,
              "scartato: Bianchi Giulia Maria: X-ABADR, EMAIL, N\n"
              "non importato: Pizzeria Da Gino: rubrica piena (255 voci)\n"
              "importati 1, aggiornati 0, già presenti 0, troncati 0, scartati 3\n");
    // Status 0, because one contact was added even though another was turned away.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read(kBook).size(), 255 * kRecordSize);

    // The book is now full, so this run can add nothing at all; that is what turns the status into
    // 1.
    write("more.vcf", "BEGIN:VCARD\r\nN:Nuovo;Anna\r\nEND:VCARD\r\n");
    r = run({"more.vcf"});
    EXPECT_EQ(r.out,
              "non importato: Nuovo Anna: rubrica piena (255 voci)\n"
              "importati 0, aggiornati 0, già presenti 0, troncati 0, scartati 0\n");
    EXPECT_EQ(r.status, 1);  // nothing could be written
    EXPECT_EQ(read(kBook).size(), 255 * kRecordSize);
}

TEST_F(ImportexTest, BookThatCannotBeReadOrWritten) {
    write("in.vcf", "BEGIN:VCARD\r\nN:Nuovo;Anna\r\nEND:VCARD\r\n");
    const std::string old = bookBytes({recordOf({"", "Zeta"})});
    write(kBook, old);
    // The new file cannot be written (a limit on file sizes, which even root meets).
    struct rlimit limit {
    }, small{};
    // The current limit is kept so that it can be restored after the run.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    small = limit;
    // 100 bytes is less than a single record, so writing the new book fails. Only the soft limit
    // is lowered; the hard one stays, so the old value can be set again without privileges.
    small.rlim_cur = 100;
    std::signal(SIGXFSZ, SIG_IGN);  // the failed write returns; the tool inherits this
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ToolResult r = run({"in.vcf", "ARKIV/"});
    // The limit and the ignored signal also hold for the test process itself, so both are undone
    // before anything else is written or checked.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\a");
    EXPECT_EQ(r.err, "ARKIV/120asd12.rub: errore di scrittura.\n");
    // A failed write must leave the old book byte for byte as it was.
    EXPECT_EQ(read(kBook), old);
    // The new book is first written under a name that begins with "120asd12.new"; after the
    // failure no such file may remain in the directory.
    for (const auto& e : fs::directory_iterator(dir / "ARKIV"))
        EXPECT_NE(e.path().filename().string().rfind("120asd12.new", 0), 0u) << e.path();

    fs::remove(dir / kBook);
    // A FIFO in the book's place must be refused at once. Opening it to read would wait for a
    // writer that never comes.
    ASSERT_EQ(mkfifo((dir / kBook).c_str(), 0600), 0);
    r = run({"in.vcf"});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ARKIV/120asd12.rub: accesso negato.\n");
}

// The book is read and written under the data directory's exclusive lock: a holder that
// does not let go makes the run end without writing.
TEST_F(ImportexTest, BookHeldByAnotherProgram) {
    write("in.vcf", "BEGIN:VCARD\r\nN:Nuovo;Anna\r\nEND:VCARD\r\n");
    // The lock is taken on the directory itself, so a holder can block a run even when no book
    // exists yet.
    int fd = open((dir / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // A shared lock is enough: importex asks for an exclusive one, which cannot be granted while
    // any other lock is held.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    // VELMORA_LOCK_WAIT is set low so that the run gives up soon and the test stays quick.
    ToolResult r = run({"in.vcf"}, "C.UTF-8", {"VELMORA_LOCK_WAIT=0.2"});
    // Closing the only descriptor here releases the lock; it is done before the checks so that a
    // failing one cannot leave it held.
    close(fd);
    EXPECT_EQ(r.status, 1);
    // No bell on standard output here, unlike the file errors in the first test.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ARKIV: rubrica in uso da un altro programma, riprova più tardi.\n");
    EXPECT_FALSE(fs::exists(dir / kBook));
}

TEST_F(ImportexTest, WhereTheBookIs) {
    write("in.vcf", "BEGIN:VCARD\r\nN:Nuovo;Anna\r\nEND:VCARD\r\n");
    // Two possible places besides the default ARKIV: one found through VELMORA_DIR and one named
    // on the command line.
    fs::create_directories(dir / "casa/ARKIV");
    fs::create_directories(dir / "altro");
    // VELMORA_DIR names the parent, and the book is sought in ARKIV below it.
    ToolResult r = run({"in.vcf"}, "C.UTF-8", {"VELMORA_DIR=" + (dir / "casa").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fieldsOfBook(read("casa/ARKIV/120asd12.rub")).size(), 1u);
    // A path on the command line wins over VELMORA_DIR and is used as it stands, without ARKIV
    // added, so the book lies directly in altro.
    r = run({"in.vcf", "altro"}, "C.UTF-8", {"VELMORA_DIR=" + (dir / "casa").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fieldsOfBook(read("altro/120asd12.rub")).size(), 1u);
    // Neither run may fall back to the ARKIV of the working directory, which exists and would have
    // been usable.
    EXPECT_FALSE(fs::exists(dir / kBook));
    // A terminal that is not UTF-8 reads the messages with plain letters.
    r = run({"in.vcf", "altro"}, "C");
    EXPECT_EQ(r.out, "importati 0, aggiornati 0, gia presenti 1, troncati 0, scartati 0\n");
}

// On a new machine the default directory is made as velmora makes it, and what the book
// has no field for is named entry by entry.
TEST_F(ImportexTest, IntoADirectoryThatDoesNotExist) {
    // Two e-mails, a note and a birthday have no field in the book: 2+1+1 gives the 4 in the
    // expected summary.
    write("in.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Mario;;;\r\nEMAIL:m@rossi.it\r\n"
          "EMAIL;TYPE=work:mario@ditta.it\r\nNOTE:cugino\r\nBDAY:1970-05-01\r\nEND:VCARD\r\n");
    // A regular file used below as if it were a directory, so that creating anything under it must
    // fail.
    write("file", "");
    const std::string dropped =
        "scartato: Rossi Mario: EMAIL x2, NOTE, BDAY\n"
        "importati 1, aggiornati 0, già presenti 0, troncati 0, scartati 4\n";
    struct Case {
        // The book path is relative to the scratch directory and is left blank when the run must
        // fail.
        std::string velmoraDir, book, out, err;
        int status;
    };
    // Neither nuova nor casa exists, so more than one level of directories has to be made.
    const std::string home = (dir / "nuova/casa").string();
    // The messages show the directory in the form VELMORA_DIR gave it, absolute or relative. In
    // the failing case the first line is already on standard output when the creation fails, so
    // the bell follows it.
    const std::vector<Case> cases = {
        {"", kBook, "directory ARKIV non trovata!\nARKIV ...creata.\n" + dropped, "", 0},
        {home, "nuova/casa/ARKIV/120asd12.rub",
         "directory " + home + "/ARKIV non trovata!\n" + home + "/ARKIV ...creata.\n" + dropped, "",
         0},
        // Named as typed (relative), so that the message shows it whole.
        {"file/casa", "", "directory file/casa/ARKIV non trovata!\n\a",
         "file/casa/ARKIV: path non trovato.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velmoraDir);
        // SetUp made this directory; it is removed before each case so that the default is really
        // missing.
        fs::remove_all(dir / "ARKIV");
        ToolResult r = run({"in.vcf"}, "C.UTF-8", {"VELMORA_DIR=" + c.velmoraDir});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        if (!c.book.empty()) {
            EXPECT_EQ(fieldsOfBook(read(c.book)).size(), 1u);
        }
    }
}

// ---- Round trip: elentex's vCard or CSV into an empty book gives the same book ----

std::vector<std::vector<AddressRecord>> roundTripBooks() {
    // Letters, signs and box characters that code page 437 can represent, so converting them to
    // UTF-8 and back must lose nothing.
    std::vector<AddressRecord> accents = {
        recordOf({"Società Città più", "Ålvaro", "Nicolò", "via dell'Università", "1", "", "Forlì",
                  "FC"}),
        recordOf({"", "Düsseldorf", "Zoë", "", "", "", "Besançon", "", "", "", "", "", "ñ.es"}),
        recordOf({"░▒▓│┤╡ ß µ ± ÷ ≈ ° ²", "¿¡«»", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"})};
    // Records with few fields filled, among them one with a lone phone number and one with only a
    // street and a town. A contact without any name must still be carried through both formats.
    std::vector<AddressRecord> blanks = {
        recordOf({"Solo Ditta"}), recordOf({"", "Solo Cognome"}), recordOf({"", "", "Solo Nome"}),
        recordOf({"", "", "", "", "", "", "", "", "", "", "", "06 1"}),
        recordOf({"", "", "", "Strada 5", "", "", "Roma"})};
    // Every field filled up to its width, for example 62 characters of company and 40 of web
    // address. The round trip has to report 0 truncated, so an off-by-one in a width shows here.
    std::vector<AddressRecord> full = {recordOf(
        {std::string(62, 'C'), std::string(29, 'S'), std::string(29, 'N'), std::string(32, 'V'),
         "12/a", std::string(12, '0'), std::string(50, 'T'), "PROV", std::string(17, '1'),
         std::string(17, '2'), std::string(17, '3'), std::string(17, '4'), std::string(40, 'w')})};
    std::string wide;
    // 62 letters, but 124 bytes in UTF-8: a width counted in bytes of the source text instead of
    // characters would cut this company in half.
    for (int i = 0; i < 62; ++i) wide += "è";
    // Commas, semicolons, backslashes and quotes have a meaning of their own in vCard or CSV, so
    // they come back intact only if both tools agree on the escaping.
    full.push_back(recordOf({wide, "D'Amico, jr.; Bianchi", "a\\b", "via \"Po\"", "1,2"}));
    std::vector<AddressRecord> many;
    // The largest book allowed. 7919 shares no factor with 1000, so i * 7919 % 1000 gives 255
    // different surnames in scattered order: 0, 919, 838 and so on. One record in three has a
    // company.
    for (int i = 0; i < 255; ++i)
        many.push_back(recordOf({i % 3 ? "" : "Ditta " + std::to_string(i),
                                 "Cognome" + std::to_string(i * 7919 % 1000), "Nome",
                                 "via " + std::to_string(i), std::to_string(i), "", "Roma", "",
                                 "06 " + std::to_string(i)}));
    // Sorted because importex writes in book order and the test compares whole files byte for
    // byte.
    return {sorted(accents), sorted(blanks), sorted(full), sorted(many)};
}

TEST_F(ImportexTest, RoundTripThroughVcardAndCsv) {
    // In the same order as the books returned by roundTripBooks(); the names serve only to label
    // failures.
    const std::vector<std::string> names = {"accents", "blank fields", "full width", "255"};
    std::vector<std::vector<AddressRecord>> books = roundTripBooks();
    for (std::size_t i = 0; i < books.size(); ++i) {
        for (const char* format : {"vcf", "csv"}) {
            SCOPED_TRACE(names[i] + " " + format);
            const std::string original = bookBytes(books[i]);
            // The original lies outside ARKIV under another name, so importex cannot find it and
            // take the contacts for already present.
            write("orig.rub", original);
            // Both leftovers go, so that neither the text nor the book of the previous format can
            // stand in for this one's.
            fs::remove(dir / "out.txt");
            fs::remove(dir / kBook);
            ASSERT_EQ(elentex({"orig.rub", "out.txt", std::string("formato=") + format}).status, 0);
            ToolResult r = run({"out.txt"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "importati " + std::to_string(books[i].size()) +
                                 ", aggiornati 0, già presenti 0, troncati 0, scartati 0\n");
            // Field by field first: a difference reads better than in 347-byte blocks.
            EXPECT_EQ(fieldsOfBook(read(kBook)), fieldsOfBook(original));
            // The identities come back too: the card's UID, or the text for CSV.
            std::vector<AddressRecord> named = books[i];
            // Identities are given to a copy, which makes the expected file the original records
            // plus the identities worked out on this side. Equality then shows that importex
            // arrived at the same ones through either format.
            giveIdentities(named);
            EXPECT_EQ(read(kBook), bookBytes(named));
        }
    }
}

// A card whose name has no form in code page 437 says so, not "nessun dato".
TEST_F(ImportexTest, ANameWithoutCodePageFormSaysSo) {
    write("in.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:王;小明;;;\r\nEND:VCARD\r\n");
    ToolResult r = run({"in.vcf"});
    // With no printable name the contact is called by its position in the source, and the three
    // characters that could not be converted are listed by code point.
    EXPECT_EQ(r.out,
              "non importato: contatto n. 1: nessun carattere in codice 437 (senza forma: U+738B "
              "U+5C0F U+660E)\n"
              "importati 0, aggiornati 0, già presenti 0, troncati 0, scartati 0\n");
    // The only contact was refused, so nothing was written and the status is 1.
    EXPECT_EQ(r.status, 1);
}

// A card whose UID names an entry is that entry, wherever it went meanwhile: changed on a
// phone it updates it, unchanged it is present; a card of another program's UID lands on
// the same entry every time.
TEST_F(ImportexTest, ACardWhoseUidIsInTheBookUpdatesThatEntry) {
    std::vector<AddressRecord> old = {recordOf({"", "Rossi", "Mario", "", "", "", "Roma"}),
                                      recordOf({"", "Verdi"})};
    // Done before the book is written, so that the file on disk already carries the identity from
    // which the UID below is made.
    giveIdentities(old);
    write(kBook, bookBytes(old));
    // Taken once from the original record and used through all the later changes, since an entry
    // keeps its identity when its name or town changes.
    const std::string uid = entryUid(old[0]);
    // One run against the book left by the case before it; the cases are not independent and must
    // stay in this order.
    struct Case {
        const char* what;
        std::string card;
        const char* out;
        std::vector<std::string> rossi;  // surname, first name, town of the entry now
    };
    // Rossi's town goes from Roma to Milano, and the renamed card, which has no ADR, leaves it
    // blank: an update replaces the whole entry with what the card holds and does not merge old
    // fields into it. The last two cases must leave that entry alone.
    const std::vector<Case> cases = {
        {"changed on a phone",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid +
             "\r\nN:Rossi;Mario\r\nADR:;;;Milano;;;\r\nEND:VCARD\r\n",
         "importati 0, aggiornati 1, già presenti 0, troncati 0, scartati 0\n",
         {"Rossi", "Mario", "Milano"}},
        {"the same again",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid +
             "\r\nN:Rossi;Mario\r\nADR:;;;Milano;;;\r\nEND:VCARD\r\n",
         "importati 0, aggiornati 0, già presenti 1, troncati 0, scartati 0\n",
         {"Rossi", "Mario", "Milano"}},
        {"renamed",
         "BEGIN:VCARD\r\nUID:" + uid + "\r\nN:Bassi;Mario\r\nEND:VCARD\r\n",
         "importati 0, aggiornati 1, già presenti 0, troncati 0, scartati 0\n",
         {"Bassi", "Mario", ""}},
        {"another program's card",
         "BEGIN:VCARD\r\nUID:abc-1\r\nN:Neri\r\nEND:VCARD\r\n",
         "importati 1, aggiornati 0, già presenti 0, troncati 0, scartati 0\n",
         {"Bassi", "Mario", ""}},
        {"that card changed",
         "BEGIN:VCARD\r\nUID:abc-1\r\nN:Neri;Anna\r\nEND:VCARD\r\n",
         "importati 0, aggiornati 1, già presenti 0, troncati 0, scartati 0\n",
         {"Bassi", "Mario", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("in.vcf", c.card);
        ToolResult r = run({"in.vcf"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0);
        const std::string bytes = read(kBook);
        // Entries are looked up by identity and not by position, because a rename or an addition
        // moves them within the sorted book.
        std::map<uint32_t, std::vector<std::string>> byId;
        for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
            AddressRecord rec;
            decodeRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), rec);
            const auto f = fieldsOfBook(bytes.substr(at, kRecordSize))[0];
            byId[entryId(rec)] = {f[1], f[2], f[6]};
        }
        // If the identity were lost, operator[] would supply an empty row, and the comparison
        // would fail without a crash.
        EXPECT_EQ(byId[entryId(old[0])], c.rossi);
        EXPECT_EQ(byId[entryId(old[1])], (std::vector<std::string>{"Verdi", "", ""}));
    }
    const std::string bytes = read(kBook);
    // Rossi, now Bassi, then Verdi and one Neri: the second card with UID abc-1 changed its entry
    // instead of adding a fourth.
    EXPECT_EQ(bytes.size(), 3 * kRecordSize);
    EXPECT_NE(bytes.find("Anna"), std::string::npos);
    // Each update kept the entry's earlier form, newest first.
    std::vector<BookHistoryEntry> kept;
    // The earlier forms are kept in a file beside the book, with the same base name.
    const std::string history = (dir / "ARKIV" / "120asd12.cnc").string();
    ASSERT_EQ(listBookHistory(kept, history), 0);
    std::vector<std::string> forms;
    for (const BookHistoryEntry& e : kept) {
        AddressRecord rec;
        ASSERT_EQ(readBookHistoryEntry(e, rec, history), 0);
        EXPECT_EQ(e.origin, "importex");
        const auto f = fieldsOfBook(bytesOf(rec))[0];
        // Surname, first name and town joined by single spaces; blank ones leave their spaces, so
        // Neri alone becomes "Neri" followed by two.
        forms.push_back(f[1] + " " + f[2] + " " + f[6]);
    }
    // Three of the five runs updated an entry, so three forms are kept. The unchanged card and the
    // newly added one left none.
    EXPECT_EQ(forms,
              (std::vector<std::string>{"Neri  ", "Rossi Mario Milano", "Rossi Mario Roma"}));
}

// A source ten times as large costs no more memory: the cards are read and merged as they
// come and what is said of each waits outside memory, in the order of the source.
TEST_F(ImportexTest, MemoryStaysFlatInTheSizeOfTheSource) {
    // Builds a source of the given number of cards together with the exact output expected for it,
    // so both grow in step.
    auto source = [](int cards, bool csv) {
        std::string text = csv ? "cognome,nome,telefono casa,note\r\n" : "", out;
        // Adds bulk to each card and, as the book has no field for it, a line of output for each
        // one accepted.
        const std::string note(120, 'n');
        for (int i = 0; i < cards; ++i) {
            // Starting at 100000 keeps the numbers at six digits, so the names are equally long in
            // both sources.
            const std::string name = "Cognome" + std::to_string(100000 + i);
            const std::string phone = "06 " + std::to_string(i);
            text += csv ? name + ",Nome," + phone + "," + note + "\r\n"
                        : "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name +
                              ";Nome\r\nTEL;TYPE=HOME:" + phone + "\r\nNOTE:" + note +
                              "\r\nEND:VCARD\r\n";
            // The first 255 cards fill the book and lose their note; from i = 255 on the card is
            // refused as a whole, and its note is neither reported nor counted. That is why the
            // last count stays at 255 for any larger source.
            out += i < 255 ? "scartato: " + name + " Nome: " + (csv ? "note" : "NOTE") + "\n"
                           : "non importato: " + name + " Nome: rubrica piena (255 voci)\n";
        }
        out += "importati 255, aggiornati 0, già presenti 0, troncati 0, scartati 255\n";
        return std::make_pair(text, out);
    };
    // Peak resident memory of one run, in kB, taken from that child alone.
    auto peakOf = [this](const std::string& text, std::string& out) {
        write("in.vcf", text);
        // Both runs start without a book, so that they do the same work apart from the length of
        // the source.
        fs::remove(dir / kBook);
        // The child is started by hand because wait4 gives the resource usage of exactly this
        // process, which the tool helper does not hand back here.
        const pid_t pid = fork();
        if (pid == 0) {
            // In the child a failure ends with _exit, which skips the exit handlers and the
            // buffered test output inherited from the parent; a return would run the rest of the
            // tests twice.
            if (chdir(dir.c_str()) != 0) _exit(126);
            // Output goes to a file, so the child cannot stall on a full pipe while the parent
            // only waits for it to end.
            const int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("VELMORA_DIR");
            // Under the address sanitizer freed memory is held back for a while; not here.
            const char* asan = getenv("ASAN_OPTIONS");
            // Options already set in the environment are kept, and the two quarantine settings are
            // appended to them.
            setenv("ASAN_OPTIONS",
                   (std::string(asan ? asan : "") +
                    ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
                       .c_str(),
                   1);
            // execl returns only if the program could not be started; the 127 that follows then
            // fails the status check in the parent.
            execl(IMPORTEX_PATH, IMPORTEX_PATH, "in.vcf", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        struct rusage usage {};
        EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
        // Demands a normal end with status 0, so that the peak of a crashed or refused run is not
        // taken for a measurement.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        out = read("out.txt");
        return usage.ru_maxrss;
    };
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "vCard");
        // Even the smaller source has far more than 255 cards, so both runs end with a full book
        // and differ only in how much they read and report.
        const auto [small, smallOut] = source(2000, csv);
        const auto [large, largeOut] = source(20000, csv);
        // Guards the test itself: if the generated text became much shorter, the memory comparison
        // would pass without proving anything.
        ASSERT_GT(large.size(), 2500000u);
        std::string out;
        const long smallPeak = peakOf(small, out);
        // peakOf() overwrites out on its next call, so each output has to be compared before the
        // following run.
        EXPECT_EQ(out, smallOut);
        const long largePeak = peakOf(large, out);
        EXPECT_EQ(out, largeOut);
        // The book is the one left by the larger source, which must be capped like any other.
        EXPECT_EQ(fieldsOfBook(read(kBook)).size(), 255u);
        // Holding every card would cost tens of megabytes more; a few are noise.
        EXPECT_LT(largePeak, smallPeak + 8 * 1024)
            << smallPeak << " kB, then " << largePeak << " kB";
    }
}

}  // namespace
