// paginex run as a program on stores built here: arguments, answers on the standard
// input, what it prints, its exit status and the file it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/diary/save_journal.h"
#include "tests/tools/paginex/paginex_fixture.h"

namespace {

using namespace paginex_test;

// The expected text joins the pages January, February, March although the store keeps them in
// another order: the cut-short save test below finds January as the second record. The sorting is
// therefore done by paginex, not by the order in the index. The exact match on the standard output
// also fixes the separator, the checks and the closing O.K.
TEST_F(Paginex, ConvertsEveryPageInDateOrder) {
    threePages();
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(out(), kJan + kFeb + kMar);
}

// The pages on the limits decide these cases. dopo=05/02/1997 still gives February and
// prima=10/03/1997 still gives March, so each limit includes its own day. Option names are matched
// in any case. A range lying between two pages, or one whose start is later than its end, is no
// error: it just selects nothing.
TEST_F(Paginex, SelectsByDateWithBothLimitsIncluded) {
    threePages();
    struct {
        std::vector<std::string> options;
        Bytes expected;
    } const cases[] = {
        {{"dopo=10/03/1997"}, kMar},
        {{"dopo=05/02/1997"}, kFeb + kMar},
        {{"prima=10/03/1997"}, kJan + kFeb + kMar},
        {{"prima=05/02/1997"}, kJan + kFeb},
        {{"dopo=05/02/1997", "prima=05/02/1997"}, kFeb},
        {{"DOPO=05/02/1997", "PriMa=05/02/1997"}, kFeb},
        {{"prima=04/02/1997", "dopo=03/01/1997"}, ""},
        {{"dopo=11/03/1997", "prima=01/01/1997"}, ""},
        {{"dopo=01/01/1998"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"ARKIV", "out.txt"};
        // Options may stand anywhere: put them first.
        args.insert(args.begin(), c.options.begin(), c.options.end());
        // An out.txt left by the previous case would bring up the overwrite question, which these
        // runs give no answer to.
        fs::remove(work / "out.txt");
        Result r = run(args);
        // A range without pages is done, but says so and ends like a search that finds none.
        const bool none = c.expected.empty();
        // Status 1 here means that nothing was selected. The destination is still created, empty,
        // so a script has to look at the status and not at whether the file exists.
        EXPECT_EQ(r.status, none ? 1 : 0);
        EXPECT_EQ(r.out, kSep + checks() + (none ? "nessuna pagina convertita.\n" : "O.K.\n"))
            << c.options[0];
        EXPECT_TRUE(outExists()) << c.options[0];
        EXPECT_EQ(out(), c.expected) << c.options[0];
    }
}

// Each run ends with status 1 and leaves the old destination as it was. Arguments are examined
// from left to right, so in the row with third, dopo=bad and /? the surplus name is reported, and
// neither the bad date nor the request for help after it counts.
TEST_F(Paginex, CommandLineErrorsTouchNothing) {
    threePages();
    writeFile(work / "out.txt", "old");
    struct {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"ARKIV", "out.txt", "dopo=1/3/1997"}, "errore: formato data errato.\n"},
        {{"prima=10-03-1997", "ARKIV", "out.txt"}, "errore: formato data errato.\n"},
        {{"ARKIV", "out.txt", "third"}, "errore: linea di comando errata.\n"},
        {{"ARKIV", "out.txt", "third", "dopo=bad", "/?"}, "errore: linea di comando errata.\n"},
        // A second dopo= is a plain argument: here the third one.
        {{"dopo=01/01/1997", "ARKIV", "out.txt", "dopo=02/02/1997"},
         "errore: linea di comando errata.\n"},
        // ... and here the path.
        {{"dopo=01/01/1997", "dopo=02/02/1997", "out.txt"},
         kSep +
             "out.txt: file gi\xc3\xa0 esistente.\nVuoi sovrascriverlo? (Si/No/Tutti/tErmina)? " +
             "s\n" + kSep + "abort: pathname non accessibile...\n"},
    };
    for (const auto& c : cases) {
        // The answer s matters in the last case only, where the overwrite is accepted before the
        // store turns out to be unreachable. The old text must survive even then, so the
        // destination may not be emptied before the store has been opened.
        Result r = run(c.args, "s\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.message) << c.args.back();
        EXPECT_EQ(out(), "old") << c.args.back();
    }
}

// A script reads the outcome in the status: 0 when pages were converted or the help shown,
// 1 when none was and after every failure; the last line says which.
TEST_F(Paginex, StatusAndLastLineOfEachKindOfRun) {
    threePages();
    // old.txt brings up the overwrite question that one case answers with n. The plain file note
    // stands where formato=md wants a directory, which ends the run without a question.
    writeFile(work / "old.txt", "old");
    writeFile(work / "note", "");
    // Only the last line is compared, so a case that asks something must allow for the prompt. The
    // question for the path ends without a newline, and the cancellation therefore follows it on
    // the same line. /dev/full exists already, so it needs an s before the write can fail.
    struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string lastLine;
    } const cases[] = {
        {{"ARKIV", "out.txt"}, "", 0, "O.K."},
        {{"ARKIV", "out.txt", "cerca=marzo", "formato=utf8"}, "", 0, "O.K."},
        {{"/?"}, "", 0, "prima=gg/mm/aaaa\tconverte solo le pagine prima della data specificata;"},
        {{"--help"},
         "",
         0,
         "Esce con 0 se ha convertito delle pagine, con 1 se nessuna o dopo un errore."},
        {{"--version"}, "", 0, "paginex 1.1"},
        {{"ARKIV", "out.txt", "cerca=zanzibar"}, "", 1, "nessuna pagina convertita."},
        {{"ARKIV", "out.txt", "dopo=01/01/2000"}, "", 1, "nessuna pagina convertita."},
        {{"ARKIV", "out.ics", "formato=ics", "prima=01/01/1990"},
         "",
         1,
         "nessuna pagina convertita."},
        {{"ARKIV", "out.txt", "--quiet"},
         "",
         1,
         "errore: opzione sconosciuta --quiet (paginex --help mostra le opzioni)."},
        {{"ARKIV", "out.txt", "dopo=1/1/1997"}, "", 1, "errore: formato data errato."},
        {{"ARKIV", "out.txt", "formato=pdf"},
         "",
         1,
         "errore: formato sconosciuto pdf (testo, utf8, ics, md, html)."},
        {{"NOWHERE", "out.txt"}, "", 1, "abort: pathname non accessibile..."},
        {{"ARKIV/nothing", "out.txt"}, "", 1, "abort: pathname non accessibile..."},
        {{}, "\n", 1, "Immetti il pathname della directory ARKIV - operazione annullata."},
        {{"ARKIV", "old.txt"}, "n\n", 1, "operazione annullata."},
        {{"ARKIV", "/dev/full"}, "s\n", 1, "/dev/full: scrittura fallita!"},
        {{"ARKIV", "note", "formato=md"},
         "",
         1,
         "note: non \xc3\xa8 una directory: operazione annullata."},
    };
    for (const auto& c : cases) {
        // back() may not be called on an empty vector, and one case has no arguments because the
        // path is asked for.
        const std::string what = c.args.empty() ? "(asked)" : c.args.back();
        // Cases share these two names. Removing them keeps a file from an earlier conversion from
        // causing a question that the next case has no input for.
        fs::remove(work / "out.txt");
        fs::remove(work / "out.ics");
        Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << what;
        std::string text = r.out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // When the text is a single line, rfind gives npos, and npos + 1 wraps to 0, so the whole
        // text is compared.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.lastLine) << what;
    }
    EXPECT_EQ(fileBytes(work / "old.txt"), "old");
}

// The request for help wins wherever it stands, even after a complete pair of names, and the run
// then ends with status 0 before the destination is created. The text is compared whole, so a
// change to the usage has to be made here too.
TEST_F(Paginex, UsageTextCreatesNothing) {
    threePages();
    const std::string usage =
        "paginex 1.1 - pagine del diario in un file di testo\n\n"
        "Sintassi:\n"
        "\t\t PAGINEX <path ARkiv> <destfile> [opt]\n"
        "\n"
        "Opzioni:\n"
        "\\?\t\t\tmostra questa pagina d'aiuto;\n"
        "dopo=gg/mm/aaaa\t\tconverte solo le pagine dopo la data specificata;\n"
        "prima=gg/mm/aaaa\tconverte solo le pagine prima della data specificata;\n"
        "\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"/?"}, {"ARKIV", "out.txt", "/?"}, {"dopo=01/01/1997", "/?", "ARKIV"}}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_FALSE(outExists());
    }
}

// The dashed forms of help print a longer text than /? does: the same beginning, then the further
// formats and options. Either way the first argument that ends the run decides, so -x before /? is
// an error, and a third name before --help is one as well.
TEST_F(Paginex, LinuxStyleOptions) {
    threePages();
    // This is the part that both help texts share. It stops before the blank line that closes the
    // /? text, because the longer help goes on from there.
    const std::string options =
        "paginex 1.1 - pagine del diario in un file di testo\n\n"
        "Sintassi:\n"
        "\t\t PAGINEX <path ARkiv> <destfile> [opt]\n"
        "\n"
        "Opzioni:\n"
        "\\?\t\t\tmostra questa pagina d'aiuto;\n"
        "dopo=gg/mm/aaaa\t\tconverte solo le pagine dopo la data specificata;\n"
        "prima=gg/mm/aaaa\tconverte solo le pagine prima della data specificata;\n";
    const std::string help = options +
                             "formato=testo\t\ttesto del diario (codice 437), come sempre;\n"
                             "formato=utf8\t\tlo stesso testo in UTF-8;\n"
                             "formato=ics\t\tun calendario iCalendar, un evento per pagina;\n"
                             "formato=md\t\tuna directory di note Markdown, AAAA-MM-GG.md;\n"
                             "formato=html\t\tuna pagina HTML con le pagine come sullo "
                             "schermo;\n"
                             "cerca=testo\t\tconverte solo le pagine che contengono il testo;\n"
                             "versioni=si\t\tdopo ogni pagina le sue versioni precedenti "
                             "(non ics);\n"
                             "-h, --help\t\tmostra questa pagina d'aiuto;\n"
                             "--version\t\tmostra la versione del programma;\n"
                             "Esce con 0 se ha convertito delle pagine, con 1 se nessuna o "
                             "dopo un errore.\n\n";
    const std::string unknown = " (paginex --help mostra le opzioni).\n";
    // None of these runs may create out.txt, including those that name it correctly before the
    // argument that ends them.
    struct {
        std::vector<std::string> args;
        std::string output;
        int status;
    } const cases[] = {
        {{"-h"}, help, 0},
        {{"--help"}, help, 0},
        {{"ARKIV", "out.txt", "-h"}, help, 0},
        {{"--version"}, "paginex 1.1\n", 0},
        {{"dopo=01/01/1997", "--version", "ARKIV"}, "paginex 1.1\n", 0},
        // An unknown option is no name, wherever it stands.
        {{"-x"}, "errore: opzione sconosciuta -x" + unknown, 1},
        {{"ARKIV", "--verbose", "out.txt"}, "errore: opzione sconosciuta --verbose" + unknown, 1},
        {{"ARKIV", "out.txt", "-help"}, "errore: opzione sconosciuta -help" + unknown, 1},
        // Arguments examined in order: the first that ends the run wins.
        {{"ARKIV", "out.txt", "third", "--help"}, "errore: linea di comando errata.\n", 1},
        {{"-x", "/?"}, "errore: opzione sconosciuta -x" + unknown, 1},
    };
    for (const auto& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.output) << c.args.back();
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(outExists()) << c.args.back();
    }
}

// Without the two dashes a name such as -out.txt would be refused as an unknown option, like -x
// above. The file is read by its own name because out() looks at out.txt.
TEST_F(Paginex, AfterTwoDashesANameMayBeginWithADash) {
    threePages();
    Result r = run({"ARKIV", "--", "-out.txt"});
    EXPECT_EQ(r.out, kSep + checks("-out.txt") + "O.K.\n");
    EXPECT_EQ(fileBytes(work / "-out.txt"), kJan + kFeb + kMar);
}

// The path is asked for first and the destination second, and each only when it was not given.
// Options do not count as names, so dopo= alone still leads to both questions. An empty answer or
// the end of the input cancels with status 1 and creates no file.
TEST_F(Paginex, AsksForMissingArguments) {
    threePages();
    const std::string askPath = "Immetti il pathname della directory ARKIV - ";
    const std::string askDest = "file destinazione ? ";
    // Three rows cover the form of the answers: a carriage return before the newline is dropped, a
    // last line without a newline is still taken, and empty arguments count as missing, so both
    // questions are asked.
    struct {
        std::vector<std::string> args;
        std::string input;
        std::string output;
        bool converts;
    } const cases[] = {
        {{}, "ARKIV\nout.txt\n", askPath + askDest + kSep + checks() + "O.K.\n", true},
        {{"ARKIV"}, "out.txt\r\n", askDest + kSep + checks() + "O.K.\n", true},
        {{"dopo=05/02/1997"},
         "ARKIV\nout.txt",
         askPath + askDest + kSep + checks() + "O.K.\n",
         true},
        {{}, "\nout.txt\n", askPath + "operazione annullata.\n", false},
        {{}, "ARKIV\n\n", askPath + askDest + "operazione annullata.\n", false},
        {{}, "", askPath + "operazione annullata.\n", false},
        {{"ARKIV"}, "", askDest + "operazione annullata.\n", false},
        {{"", ""}, "ARKIV\nout.txt\n", askPath + askDest + kSep + checks() + "O.K.\n", true},
    };
    for (const auto& c : cases) {
        fs::remove(work / "out.txt");
        Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.converts ? 0 : 1);
        EXPECT_EQ(r.out, c.output) << c.input;
        EXPECT_EQ(outExists(), c.converts) << c.input;
    }
}

// 200 characters stay under the 255 bytes Linux allows for a file name, so the file can really be
// created. A fixed, shorter input buffer would cut the name, and both the messages and the file
// would show it.
TEST_F(Paginex, LongAnswersAreTakenWhole) {
    threePages();
    std::string longName(200, 'n');
    Result r = run({"ARKIV"}, longName + "\n");
    EXPECT_EQ(r.out, "file destinazione ? " + kSep + checks(longName) + "O.K.\n");
    EXPECT_EQ(fileBytes(work / longName.substr(0, 200)), kJan + kFeb + kMar);
}

// Only the first character of each answer line counts, in either case: s and t overwrite, n and e
// cancel. Anything else, an empty line included, brings the question again, and the end of the
// input cancels.
TEST_F(Paginex, OverwriteQuestion) {
    threePages();
    const std::string question =
        "file gi\xc3\xa0 esistente.\nVuoi sovrascriverlo? (Si/No/Tutti/tErmina)? ";
    // In echoed a space marks a question whose answer echoes nothing. The input xyz, an empty line
    // and no gives three questions: x is echoed for the first, nothing for the second, n for the
    // third, hence "x n". For a lone x the input ends at the second question, so echoed is one
    // shorter than the number of questions.
    struct {
        std::string input;
        int questions;
        std::string echoed;  // the answers as echoed, one per question
        bool overwrites;
    } const cases[] = {
        {"s\n", 1, "s", true},         {"S\n", 1, "S", true},
        {"t\n", 1, "t", true},         {"T\n", 1, "T", true},
        {"n\n", 1, "n", false},        {"N\n", 1, "N", false},
        {"e\n", 1, "e", false},        {"E\n", 1, "E", false},
        {"x\ns\n", 2, "xs", true},     {"xyz\n\nno\n", 3, "x n", false},
        {"si grazie\n", 1, "s", true}, {"", 1, "", false},
        {"x\n", 2, "x", false},
    };
    for (const auto& c : cases) {
        // The file is written again for each case, since an overwriting case replaces it and the
        // question depends on its being there.
        writeFile(work / "out.txt", "old");
        Result r = run({"ARKIV", "out.txt"}, c.input);
        EXPECT_EQ(r.status, c.overwrites ? 0 : 1);
        // The name of the file is printed once, before the first question. Repeated questions come
        // without it, so it stays outside the loop.
        std::string expected = kSep + "out.txt: ";
        for (int i = 0; i < c.questions; ++i) {
            expected += question;
            // The bound comes first because the input can end before the last question, and then
            // there is no character to read at that index.
            if (i < static_cast<int>(c.echoed.size()) && c.echoed[i] != ' ')
                expected += c.echoed[i];
            expected += "\n";
        }
        expected += c.overwrites ? kSep + checks() + "O.K.\n" : "operazione annullata.\n";
        EXPECT_EQ(r.out, expected) << c.input;
        EXPECT_EQ(out(), c.overwrites ? kJan + kFeb + kMar : "old") << c.input;
    }
}

// A page counts as blank by its characters alone, so pages without text are left out whatever
// their colour byte. One full stop in the last of the 80 columns is enough to keep a page, and the
// 79 spaces before it must reach the output.
TEST_F(Paginex, BlankPagesAreSkippedWhateverTheirColours) {
    store({{"01011997.dat", record({}, 0x1F)},
           {"02011997.dat", record({}, 0x4E)},
           {"03011997.dat", record({std::string(79, ' ') + "."}, 0x07)},
           {"04011997.dat", record({}, 0x00)}});
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    EXPECT_EQ(out(), pageOut("03 Gennaio 1997", {std::string(79, ' ') + "."}));
}

// A store whose only page is blank ends like a date range without pages: an empty file, the
// message that nothing was converted and status 1.
TEST_F(Paginex, NothingSelectedGivesAnEmptyFile) {
    store({{"01011997.dat", record({})}});
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.out, kSep + checks() + "nessuna pagina convertita.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(outExists());
    EXPECT_EQ(out(), "");
}

// Without formato= the text keeps the bytes of the store. Bytes above 0x7F must come through
// unchanged, with no conversion to UTF-8, and a line keeps its trailing character whatever its
// value.
TEST_F(Paginex, CodePage437BytesAreCopiedAsStored) {
    std::string line = "caff\x82 citt\x85 \xc9\xcd\xbb \xdb";
    store({{"05091997.dat", record({line, "x\xf4"})}});
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(out(), pageOut("05 Settembre 1997", {line, "x\xf4"}));
}

// The runs lose one more piece of the store each time, which shows the order of the checks:
// directory, then index, then archive.
TEST_F(Paginex, MissingStoreFiles) {
    store({{"05091997.dat", record({"x"})}});
    {
        Result r = run({"NOWHERE", "out.txt"});
        EXPECT_EQ(r.out, kSep + "abort: pathname non accessibile...\n");
    }
    // With the index still in place the run reports it as found and fails on the archive, so both
    // messages appear.
    fs::remove(work / "ARKIV" / "120ASD12.DAT");
    {
        Result r = run({"ARKIV", "out.txt"});
        EXPECT_EQ(r.out, kSep +
                             "Indice ARKIV\\120ASD12.IND: trovato.\nArchivio "
                             "ARKIV\\120ASD12.DAT: archivio non accessibile...\n");
    }
    // Now both files are gone, but only the index is named: the run stops at the first file it
    // cannot open.
    fs::remove(work / "ARKIV" / "120ASD12.IND");
    {
        Result r = run({"ARKIV", "out.txt"});
        EXPECT_EQ(r.out, kSep + "Indice ARKIV\\120ASD12.IND: indice non accessibile...\n");
        EXPECT_EQ(r.status, 1);
    }
    // No run got as far as the destination, which is created only once the store is open.
    EXPECT_FALSE(outExists());
}

// The directory is found whatever the case of the typed path, and a backslash works as a
// separator. The messages repeat the path as it was typed, which is why checks() gets it here.
TEST_F(Paginex, PathInAnyCaseAndWithATrailingSeparator) {
    threePages();
    Result r = run({"arkiv\\", "out.txt"});
    EXPECT_EQ(r.out, kSep + checks("out.txt", "arkiv\\") + "O.K.\n");
    EXPECT_EQ(out(), kJan + kFeb + kMar);
    // Absolute paths begin with the same slash as /? and must still be taken as names.
    r = run({(work / "ARKIV/").string(), (work / "abs.txt").string()}, "s\n");
    EXPECT_EQ(fileBytes(work / "abs.txt"), kJan + kFeb + kMar);
}

// Writing to the index or the archive would destroy the diary being read, so paginex must notice
// that the destination is one of them, however it is named.
TEST_F(Paginex, RefusesToWriteOverTheStoreItReads) {
    threePages();
    const Bytes index = fileBytes(work / "ARKIV" / "120ASD12.IND");
    const Bytes archive = fileBytes(work / "ARKIV" / "120ASD12.DAT");
    // The link has a name and a directory of its own but is the same file as the archive.
    // Comparing paths would miss it; only the identity of the file shows it.
    fs::create_hard_link(work / "ARKIV" / "120ASD12.DAT", work / "linked.dat");
    for (const std::string dest : {"ARKIV/120ASD12.IND", "arkiv\\120asd12.dat", "linked.dat"}) {
        Result r = run({"ARKIV", dest}, "s\n");
        EXPECT_EQ(r.status, 1);
        // The refusal comes in place of the overwrite question, so the s on the input cannot
        // override it.
        EXPECT_EQ(r.out, kSep + dest +
                             ": \xc3\xa8 l'indice o l'archivio del diario: operazione "
                             "annullata.\n");
        EXPECT_EQ(fileBytes(work / "ARKIV" / "120ASD12.IND"), index);
        EXPECT_EQ(fileBytes(work / "ARKIV" / "120ASD12.DAT"), archive);
    }
}

TEST_F(Paginex, DamagedStoreYieldsOnlyWhatTheRecordsHold) {
    // A line of another length, a record cut short, a line with no record at all.
    Bytes cut = record({"tagliato"}).substr(0, 12);
    // A line's position gives its record, so a line that is no valid key must still count.
    // 03011997.dat is the fourth line and gets the fourth record; were bad lines dropped before
    // counting, it would get the text of another page. Lines may end with or without a carriage
    // return.
    writeFile(work / "ARKIV" / "120ASD12.IND",
              "01011997.dat\r\nbad\r\n02011997.dat.old\n03011997.dat\n04011997.dat\n");
    writeFile(work / "ARKIV" / "120ASD12.DAT",
              record({"uno"}) + record({"bad"}) + record({"old"}) + cut);
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    // A cell takes two bytes, character and colour, so the 12 bytes kept of the last record hold
    // six cells: "taglia" out of "tagliato". The fourth of January has no record and gives no
    // page, yet the run still ends with status 0.
    EXPECT_EQ(out(), pageOut("01 Gennaio 1997", {"uno"}) + pageOut("03 Gennaio 1997", {"taglia"}));
}

// /dev/full can be opened, but every write to it fails for lack of space. The failure has to reach
// both the message and the status, and O.K. may not be printed as well.
TEST_F(Paginex, FailedWritesAreReported) {
    threePages();
    Result r = run({"ARKIV", "/dev/full"}, "s\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("/dev/full: scrittura fallita!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("O.K."), std::string::npos);
}

// The third argument of run sets the locale. Where the terminal cannot show the accented letter, a
// plain one takes its place. Answering n keeps out.txt, so the second run asks the same question.
TEST_F(Paginex, MessagesFollowTheTerminalsEncoding) {
    threePages();
    writeFile(work / "out.txt", "old");
    Result utf8 = run({"ARKIV", "out.txt"}, "n\n", "C.UTF-8");
    EXPECT_NE(utf8.out.find("file gi\xc3\xa0 esistente."), std::string::npos);
    Result plain = run({"ARKIV", "out.txt"}, "n\n", "C");
    EXPECT_NE(plain.out.find("file gia esistente."), std::string::npos) << plain.out;
}

// A save velmora left cut short (its journal on the disk, the record half written over)
// is taken back before paginex reads the store: the page as it was.
TEST_F(Paginex, ASaveLeftCutShortIsTakenBackBeforeTheStoreIsRead) {
    threePages();
    const Bytes january = record({"", "gennaio"});
    // The journal describes the store before the save. Three index lines of 14 bytes are a
    // 12-character key with its carriage return and newline. The record at stake is the second
    // one, so its offset is one record length, and replaced holds the January page that has to
    // come back.
    diary::SaveIntent intent;
    intent.key = "02011997.dat";
    intent.indexExisted = intent.archiveExisted = true;
    intent.indexLength = 3 * 14;
    intent.archiveLength = 3 * kPageRecordBytes;
    intent.recordOffset = kPageRecordBytes;
    intent.replacedBytes = kPageRecordBytes;
    std::copy(january.begin(), january.end(), intent.replaced);
    intent.keptIn = diary::KeptIn::journal;
    // beginSave is given no directory, so the test moves to work, where ARKIV lies, and returns
    // once the journal is written.
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    ASSERT_EQ(diary::beginSave(intent), 0);
    fs::current_path(previous);
    // This plays the part of the interrupted write: the first 1600 bytes of the second record are
    // overwritten, and the length of the archive does not change.
    Bytes archive = fileBytes(work / "ARKIV" / "120ASD12.DAT");
    archive.replace(kPageRecordBytes, 1600, 1600, 'X');
    writeFile(work / "ARKIV" / "120ASD12.DAT", archive);

    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(out(), kJan + kFeb + kMar);
    // The journal must hold nothing once the page is restored, or a later run would take back a
    // save made since then.
    EXPECT_EQ(fileBytes(work / "ARKIV" / "120ASD12.JNL"), "");
}

// An exclusive lock on the store directory stands in for velmora saving. paginex has to wait for
// it and then convert as usual, without an error or an extra message.
TEST_F(Paginex, WaitsWhileVelmoraWritesTheStore) {
    threePages();
    // O_CLOEXEC keeps the started program from inheriting this descriptor. An flock lives as long
    // as any copy of its descriptor is open, so an inherited one would outlast the close below and
    // paginex would wait for itself.
    int fd = open((work / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    pid_t pid = start({"ARKIV", "out.txt"}, "", "C.UTF-8");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(outExists());  // still waiting for the writer
    // Closing the last descriptor releases the lock.
    close(fd);
    Result r = finish(pid);
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    EXPECT_EQ(out(), kJan + kFeb + kMar);
}

// A destination that takes its text slowly (a pipe nobody reads yet) must not keep
// velmora from saving: the store is shared only while paginex reads it.
TEST_F(Paginex, ASlowDestinationDoesNotHoldTheStore) {
    std::vector<std::pair<std::string, Bytes>> pages;
    // The month changes fastest, so the pages are stored out of date order, while the text
    // expected at the end goes month by month.
    for (int day = 1; day <= 28; ++day)
        for (int month = 1; month <= 3; ++month) {
            char key[16];
            std::snprintf(key, sizeof key, "%02d%02d1997.dat", day, month);
            pages.push_back({key, record({std::string(80, 'x')})});
        }
    store(pages);  // far more text than a pipe holds
    const fs::path fifo = work / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A blocking open of a pipe would wait here for a writer that has not been started yet. With
    // O_NONBLOCK the open succeeds at once, and paginex finds a reader when it opens its end.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pid_t pid = start({"ARKIV", "pipe"}, "s\n", "C.UTF-8");
    char byte = 0;
    bool started = false;
    for (int i = 0; i < 1000 && !started; ++i) {
        // Before paginex opens the pipe read gives 0, and with a writer but no data it gives -1.
        // Only a real byte shows that output has begun.
        started = read(reader, &byte, 1) == 1;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(started);
    // paginex now fills the pipe and waits on it; a writer must get the store meanwhile.
    int dir = open((work / "ARKIV").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    bool locked = false;
    for (int i = 0; i < 500 && !locked; ++i) {
        // LOCK_NB makes each try return at once, so a store that stays locked fails the test after
        // about five seconds instead of hanging it.
        locked = flock(dir, LOCK_EX | LOCK_NB) == 0;
        if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(locked);
    close(dir);
    // The byte taken to detect the start belongs to the text and goes back in front.
    Bytes text(1, byte);
    // Clearing O_NONBLOCK makes the reads wait for data, so the loop ends when paginex closes the
    // pipe and not at the first pause. The pipe has to be drained before finish, because paginex
    // cannot end while its writes are blocked.
    fcntl(reader, F_SETFL, 0);
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    close(reader);
    Result r = finish(pid);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("O.K.\n"), std::string::npos) << r.out;
    Bytes expected;
    for (const char* month : {"Gennaio", "Febbraio", "Marzo"})
        for (int day = 1; day <= 28; ++day) {
            char title[32];
            std::snprintf(title, sizeof title, "%02d %s 1997", day, month);
            expected += pageOut(title, {std::string(80, 'x')});
        }
    EXPECT_EQ(text, expected);
}

// Output so far contains text count times, waiting for it up to ten seconds.
bool waitFor(const fs::path& file, const std::string& text, int count) {
    // The file is read from the beginning and counted afresh on each round, since the program is
    // still adding to it. 1000 rounds of 10 ms make the ten seconds.
    for (int i = 0; i < 1000; ++i) {
        Bytes bytes = fileBytes(file);
        int found = 0;
        for (size_t at = bytes.find(text); at != Bytes::npos; at = bytes.find(text, at + 1))
            ++found;
        if (found >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// On a terminal a single key answers, with the same meaning as the first character of a line has
// elsewhere. Control-C, the byte 0x03, cancels like e, with status 1 and the old file kept.
TEST_F(Paginex, OnATerminalOneKeyAnswersWithoutEnter) {
    threePages();
    const std::string question = "(Si/No/Tutti/tErmina)? ";
    struct {
        std::string keys;  // one key per question
        bool overwrites;
    } const cases[] = {{"t", true}, {"xs", true}, {"e", false}, {"\x03", false}};
    for (const auto& c : cases) {
        writeFile(work / "out.txt", "old");
        // The test holds the master side of a pseudo-terminal and types on it, while paginex gets
        // the slave side as its terminal. O_NOCTTY keeps either from becoming the controlling
        // terminal of the test.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string slave = ptsname(master);
        // Typed ahead, before the question: discarded.
        int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(held, 0);
        // If this s were not thrown away it would answer the first question, and the cases that
        // cancel would overwrite the file.
        ASSERT_EQ(write(master, "s", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pid_t pid = start({"ARKIV", "out.txt"}, "", "C.UTF-8", slave.c_str());
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Each key waits for its own question, the first for one occurrence, the second for
            // two. A key sent earlier could be discarded together with the typing ahead.
            bool asked = waitFor(root / "stdout", question, static_cast<int>(i) + 1);
            EXPECT_TRUE(asked) << c.keys;
            if (!asked) break;
            ASSERT_EQ(write(master, &c.keys[i], 1), 1);  // no Enter
        }
        // A program still waiting for a key would keep finish from returning, so it is killed when
        // its closing message does not come.
        if (!waitFor(root / "stdout", c.overwrites ? "O.K." : "annullata", 1)) kill(pid, SIGKILL);
        Result r = finish(pid);
        close(held);
        close(master);
        EXPECT_EQ(r.status, c.overwrites ? 0 : 1) << c.keys;
        EXPECT_EQ(out(), c.overwrites ? kJan + kFeb + kMar : "old") << c.keys;
        const int asked = static_cast<int>(c.keys.size());
        size_t questions = 0;
        for (size_t at = r.out.find(question); at != Bytes::npos; at = r.out.find(question, at + 1))
            ++questions;
        // One question per key shows that the s typed ahead answered none and that no key was
        // lost.
        EXPECT_EQ(questions, static_cast<size_t>(asked)) << r.out;
    }
}

}  // namespace
