// elentex run as a program on address books built by the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "store/book/book_history.h"
#include "store/book/entry_identity.h"
#include "tests/tools/elentex/tool_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "ELENTEX 1.1 - rubrica di velmora in formato testo\n\n"
    "Converte il file rubrica 120ASD12.RUB in un file testo ascii.\n\n"
    "Sintassi:\n\t\tELENTEX <sorgente> <destinazione>\n"
    "esempio:\n\t\tELENTEXI C:\\Velmora\\ARkiv\\120asd12.rub C:\\Rubrica.txt\n\n"
    "Il file 120ASD12.RUB verrà convertito in formato ascii e memorizzato in\n"
    "C:\\RUBRICA.TXT.\n";
const std::string kQuestion = "file già esistente.\nVuoi sovrascriverlo? (Si/No/Tutti/tErmina)? ";
// Parentheses matter: with braces the two values would be taken as a list of characters and give a
// string of two.
const std::string kDashes(66, '-');

// Gives each test a temporary directory of its own with an empty ARKIV in it, and runs the tool on
// names in that directory. Runs within one test share it, so a destination left by one brings up
// the overwrite question in the next.
class ElentexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the six X in place, so it needs a string it may change.
        std::string tmpl = (fs::temp_directory_path() / "elentex-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Without input the tool finds standard input at its end, which the overwrite question takes
    // as no, so a test that expects to overwrite must pass an answer. The default locale is UTF-8
    // because expected messages hold accented letters.
    ToolResult run(const std::vector<std::string>& args, const std::string& input = "",
                   const std::string& locale = "C.UTF-8") {
        return runTool(ELENTEX_PATH, args, input, dir, locale);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file; exists()
    // tells them apart.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) { return fs::exists(dir / name); }
    fs::path dir;
};

// Field storage in the file, in field order: the text, blanks, the zero byte.
constexpr std::size_t kFieldSizes[13] = {63, 30, 30, 33, 5, 13, 51, 5, 18, 18, 18, 18, 41};
// The 13 sizes above add up to 343, and four bytes of link slot make 347. A tail of up to 346
// bytes is therefore no entry.
constexpr std::size_t kRecordBytes = 347;

// Counts bytes, and cuts a text that is longer than width. Accented text has to be in code page
// 437 first: "Società" is 7 bytes there but 8 in UTF-8, and would get one blank too few.
std::string pad(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// An entry as velmora stores it: every field blank-padded to its width with a zero byte
// after it, and a link slot of zeros.
std::string entry(const std::vector<std::string>& values) {
    // Values left out at the end become blank fields, so the result is 347 bytes whatever is
    // passed. A field of size 63 holds 62 bytes of text and blanks, then its zero byte.
    std::string bytes;
    for (std::size_t f = 0; f < 13; ++f) {
        bytes += pad(f < values.size() ? values[f] : "", kFieldSizes[f] - 1);
        bytes += '\0';
    }
    bytes += std::string(4, '\0');
    return bytes;
}

// Objects at this level are built in the order they are defined, before the tests run. This one
// must stay above kRossiCard, which is made from it, as kDashes must stay above the two blocks.
const std::string kRossi =
    entry({cp437::fromUtf8("Società Rossi"), "Rossi", "Mario", "via Roma", "12/a", "00100", "Roma",
           "RM", "06 1234567", "06 7654321", "333 1111111", "06 0000000", "www.rossi.it"});
const std::string kBlank = entry({});

// The plain text keeps the book's code page, so à is the single byte \x85 here, while the vCard
// and CSV texts below are UTF-8. Each width is the field's size less its zero byte: sizes 13, 51
// and 5 give 12 + 50 + 4 = 66 characters for the town's line.
const std::string kRossiBlock =
    pad("Societ\x85 Rossi", 62) + "\r\n" + pad("Rossi", 29) + pad("Mario", 29) + "\r\n" +
    pad("via Roma", 32) + "n." + "12/a\r\n" + pad("00100", 12) + pad("Roma", 50) + "RM  \r\n" +
    "\r\n" + "telefono casa   :" + pad("06 1234567", 17) + "\r\n" +
    "telefono ufficio:" + pad("06 7654321", 17) + "\r\n" +
    "cellulare       :" + pad("333 1111111", 17) + "\r\n" +
    "fax             :" + pad("06 0000000", 17) + "\r\n" +
    "sito internet   :" + pad("www.rossi.it", 40) + "\r\n" + "\r\n" + kDashes + "\r\n";

const std::string kBlankBlock =
    std::string(62, ' ') + "\r\n" + std::string(58, ' ') + "\r\n" + std::string(32, ' ') +
    "n.    \r\n" + std::string(66, ' ') + "\r\n\r\n" + "telefono casa   :" + std::string(17, ' ') +
    "\r\n" + "telefono ufficio:" + std::string(17, ' ') + "\r\n" +
    "cellulare       :" + std::string(17, ' ') + "\r\n" +
    "fax             :" + std::string(17, ' ') + "\r\n" +
    "sito internet   :" + std::string(40, ' ') + "\r\n\r\n" + kDashes + "\r\n";

// Each line must end in CR LF, which is left off: "a\r\n\r\n" gives "a" and an empty line. The
// leftover check uses EXPECT because ASSERT does not compile in a function that returns a value.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0, at;
    while ((at = text.find("\r\n", from)) != std::string::npos) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "text after the last CR LF";
    return lines;
}

// ---- Arguments ----

struct ArgCase {
    const char* name;
    std::vector<std::string> args;
    // The exact standard error text, or the marker "__convert__" for arguments the tool accepts as
    // two file names.
    std::string err;
    int status;
};
void PrintTo(const ArgCase& c, std::ostream* os) {
    *os << c.name;
}

// Arguments are judged from left to right, and the first that settles the matter wins: "/?" before
// three names is help with status 0, while a third name before "/?" is an error with status 1. An
// empty string counts as a parameter left out. After "--" a leading dash is part of a name, so
// three such names are one too many, not unknown options.
const std::vector<ArgCase> kArgCases = {
    {"NoArguments", {}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"OnlySource", {"book.rub"}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"HelpSlash", {"/?"}, "", 0},
    {"HelpQuestionMark", {"?"}, "", 0},
    {"HelpAfterTwoNames", {"one", "two", "?"}, "", 0},
    {"HelpBeforeNames", {"/?", "one", "two", "three"}, "", 0},
    {"ThirdNameBeforeHelp", {"one", "two", "three", "/?"}, "\nlinea di comando errata...\n", 1},
    {"ThirdName", {"one", "two", "three"}, "\nlinea di comando errata...\n", 1},
    {"HelpSwitchesAreExact", {"/??", "?/"}, "__convert__", 1},
    {"EmptySource", {"", "out.txt"}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"EmptyDestination", {"book.rub", ""}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"UnknownFormat",
     {"book.rub", "two", "Formato=pdf"},
     "\nformato sconosciuto: pdf (testo, vcf o csv)...\n",
     1},
    {"SecondFormatIsAName",
     {"formato=vcf", "one", "two", "formato=csv"},
     "\nlinea di comando errata...\n",
     1},
    {"NamesAfterDoubleDash", {"--", "-one", "-two", "-three"}, "\nlinea di comando errata...\n", 1},
};

class Arguments : public ElentexTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(Arguments, UsageMessageAndStatus) {
    const ArgCase& c = GetParam();
    ToolResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.err == "__convert__") {
        // Not switches: taken as the two names, and the source is not there.
        EXPECT_EQ(r.err, "/??: file non trovato.\n");
        EXPECT_EQ(r.out, "\a");
    } else {
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(exists("two"));
}

INSTANTIATE_TEST_SUITE_P(Elentex, Arguments, ::testing::ValuesIn(kArgCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The switches Linux users expect, beside "/?" (whose text stays as it is).
TEST_F(ElentexTest, LinuxSwitches) {
    const std::string unknown = "elentex: opzione sconosciuta: -x\nper l'aiuto: elentex --help\n";
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    // Matching is exact: "?" asks for help but "-?" does not, and "--helpme" is not taken for
    // "--help". An option also counts after two names, so the second and fourth rows must not
    // start a conversion.
    for (const Case& c : std::vector<Case>{
             {{"--version"}, "elentex 1.1\n", "", 0},
             {{"one", "two", "--version"}, "elentex 1.1\n", "", 0},
             {{"-x"}, "", unknown, 1},
             {{"book.rub", "out.txt", "-x"}, "", unknown, 1},
             {{"-?"}, "", "elentex: opzione sconosciuta: -?\nper l'aiuto: elentex --help\n", 1},
             {{"--helpme"},
              "",
              "elentex: opzione sconosciuta: --helpme\nper l'aiuto: elentex --help\n",
              1},
         }) {
        SCOPED_TRACE(c.args[0]);
        ToolResult r = run(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
    for (const char* help : {"-h", "--help"}) {
        ToolResult r = run({"book.rub", help, "out.txt"});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.err, "") << help;
        // rfind() with position 0 can match at the start and nowhere else. The options are then
        // searched from the usage's end on, so words inside the usage cannot satisfy them.
        EXPECT_EQ(r.out.rfind(kUsage, 0), 0u) << r.out;  // the "/?" text, then the options
        for (const char* option : {"formato=testo", "formato=vcf", "formato=csv", "--version"})
            EXPECT_NE(r.out.find(option, kUsage.size()), std::string::npos) << option;
    }
    EXPECT_FALSE(exists("out.txt"));
}

TEST_F(ElentexTest, UsageInAnAsciiLocaleUsesStandIns) {
    ToolResult r = run({"/?"}, "", "C");
    EXPECT_NE(r.out.find("verra convertito"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

// ---- Conversion ----

TEST_F(ElentexTest, BlocksInFileOrderShortTailIgnored) {
    // The tail is 346 bytes, one short of a record, so it is the longest that must be dropped. The
    // blank entry in the middle shows that blanks do not end the book.
    write("ARKIV/120asd12.rub", kRossi + kBlank + kRossi + std::string(346, 'z'));
    ToolResult r = run({"ARKIV/120asd12.rub", "out.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "O.K.\n");
    EXPECT_EQ(r.err, "");
    std::string text = read("out.txt");
    EXPECT_EQ(text, kRossiBlock + kBlankBlock + kRossiBlock);
    // Twelve lines a block, fixed widths for an entry written by velmora.
    std::vector<std::string> lines = crlfLines(text);
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0].size(), 62u);
    EXPECT_EQ(lines[1].size(), 58u);
    EXPECT_EQ(lines[2].size(), 38u);
    EXPECT_EQ(lines[3].size(), 66u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[10], "");
    for (int i = 5; i < 10; ++i) EXPECT_EQ(lines[i][16], ':') << i;
    EXPECT_EQ(lines[11], kDashes);
}

TEST_F(ElentexTest, EmptySourceGivesEmptyText) {
    write("book.rub", "");
    ToolResult r = run({"book.rub", "out.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "O.K.\n");
    // read() gives "" for a missing file too, so this is what shows that an empty text was
    // written.
    EXPECT_TRUE(exists("out.txt"));
    EXPECT_EQ(read("out.txt"), "");
}

TEST_F(ElentexTest, SourceNameFoundWithoutRegardToCase) {
    write("ARKIV/120asd12.rub", kRossi);
    ToolResult r = run({"arkiv\\120ASD12.RUB", "out.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out.txt"), kRossiBlock);
}

// A file written by another program: no zero byte anywhere, the link slot full of text.
TEST_F(ElentexTest, FieldWithoutZeroByteEndsAtItsWidth) {
    // Each field is filled over its full size with its own letter, A for the first to M for the
    // thirteenth, so a reader that relied on the zero byte would run on into the next letter. The
    // first line is then 63 characters, not 62, and the link slot's #### must not follow the last
    // field.
    std::string bytes;
    for (std::size_t f = 0; f < 13; ++f)
        bytes += std::string(kFieldSizes[f], static_cast<char>('A' + f));
    bytes += "####";
    ASSERT_EQ(bytes.size(), kRecordBytes);
    write("book.rub", bytes);
    ToolResult r = run({"book.rub", "out.txt"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = crlfLines(read("out.txt"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], std::string(63, 'A'));
    EXPECT_EQ(lines[1], std::string(30, 'B') + std::string(30, 'C'));
    EXPECT_EQ(lines[2], std::string(33, 'D') + "n." + std::string(5, 'E'));
    EXPECT_EQ(lines[3], std::string(13, 'F') + std::string(51, 'G') + std::string(5, 'H'));
    EXPECT_EQ(lines[8], "fax             :" + std::string(18, 'L'));
    EXPECT_EQ(lines[9], "sito internet   :" + std::string(41, 'M'));
}

TEST_F(ElentexTest, ShortFieldStopsAtItsZeroByte) {
    std::string bytes = kBlank;
    // The length 6 is given because the string would otherwise end before its zero byte. Six bytes
    // replace six, so the record keeps its size, and the old blanks after them must not be
    // printed.
    bytes.replace(0, 6, std::string("Ditta\0", 6));  // another program's field, not padded
    write("book.rub", bytes);
    ASSERT_EQ(run({"book.rub", "out.txt"}).status, 0);
    EXPECT_EQ(crlfLines(read("out.txt"))[0], "Ditta");
}

// ---- Formats for other programs ----

// The UIDs of a book's entries, in file order, as every reader names them.
std::vector<std::string> uidsOf(const std::string& book) {
    // The whole book is decoded before identities are given, because equal entries must be told
    // apart and a UID can thus depend on the other entries. Tests therefore pass the complete
    // book. The UIDs come from the store's own code, so the tests check that the tool agrees with
    // it, not what a UID looks like.
    std::vector<AddressRecord> records;
    for (std::size_t at = 0; at + kRecordSize <= book.size(); at += kRecordSize) {
        records.emplace_back();
        decodeRecord(reinterpret_cast<const uint8_t*>(book.data() + at), records.back());
    }
    giveIdentities(records);
    std::vector<std::string> out;
    for (const AddressRecord& r : records) out.push_back(entryUid(r));
    return out;
}

const std::string kRossiCard =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uidsOf(kRossi)[0] +
    "\r\nFN:Mario Rossi\r\nN:Rossi;Mario;;;\r\n"
    "ORG:Società Rossi\r\nADR;TYPE=home:;;via Roma 12/a;Roma;RM;00100;\r\n"
    "TEL;TYPE=home:06 1234567\r\nTEL;TYPE=work:06 7654321\r\nTEL;TYPE=cell:333 1111111\r\n"
    "TEL;TYPE=fax:06 0000000\r\nURL;X-VELMORA-SCHEME=added:http://www.rossi.it\r\nEND:VCARD\r\n";

const std::string kCsvHeader =
    "società,cognome,nome,via o piazza,n.,C.A.P.,comune di residenza,prov.,telefono casa,"
    "telefono ufficio,cellulare,fax,sito internet\r\n";

TEST_F(ElentexTest, FormatOptionInAnyCaseAnywhere) {
    write("book.rub", kRossi);
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {{"book.rub", "out.txt"}, kRossiBlock},
             {{"formato=testo", "book.rub", "out.txt"}, kRossiBlock},
             {{"book.rub", "FORMATO=TESTO", "out.txt"}, kRossiBlock},
             {{"book.rub", "out.txt", "formato=vcf"}, kRossiCard},
             {{"Formato=VCF", "book.rub", "out.txt"}, kRossiCard},
             {{"book.rub", "out.txt", "formato=Csv"},
              kCsvHeader +
                  "Società Rossi,Rossi,Mario,via Roma,12/a,00100,Roma,RM,06 1234567,06 7654321,"
                  "333 1111111,06 0000000,www.rossi.it\r\n"},
         }) {
        SCOPED_TRACE(c.args.back());
        // The previous round left out.txt behind. With it in place the tool would ask before
        // overwriting, find no input and end with status 1.
        fs::remove(dir / "out.txt");
        ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "O.K.\n");
        EXPECT_EQ(read("out.txt"), c.text);
    }
}

// Blank fields left out, values escaped, a firm's name as FN, else the first field that
// holds text; an entry with nothing at all still gives a card (FN is required). Each card
// carries its entry's UID.
TEST_F(ElentexTest, VcardLeavesOutBlanksAndEscapes) {
    std::string firm = cp437::fromUtf8("Bianchi, Verdi & C.; S.r.l.");
    const std::string book =
        entry({firm}) + entry({"", "", "Anna", "", "", "", "", "", "", "", "1"}) +
        entry({"", "", "", "", "7", "", "", "", "", "", "", "", "a;b,c\\d"}) + kBlank;
    write("book.rub", book);
    const std::vector<std::string> uid = uidsOf(book);
    ASSERT_EQ(run({"book.rub", "out.vcf", "formato=vcf"}).status, 0);
    // Commas and semicolons get a backslash in text values, but in the website they stay as typed
    // and just the backslash is doubled. N appears for the entry with a person's name and not for
    // the other three. ADR keeps its empty parts, since their positions carry the meaning.
    EXPECT_EQ(read("out.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid[0] +
                                   "\r\nFN:Bianchi\\, Verdi & C.\\; S.r.l.\r\n"
                                   "ORG:Bianchi\\, Verdi & C.\\; S.r.l.\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" +
                                   uid[1] +
                                   "\r\nFN:Anna\r\nN:;Anna;;;\r\n"
                                   "TEL;TYPE=cell:1\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" +
                                   uid[2] +
                                   "\r\nFN:7\r\nADR;TYPE=home:;;7;;;;\r\n"
                                   "URL;X-VELMORA-SCHEME=added:http://a;b,c\\\\d\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" +
                                   uid[3] + "\r\nFN:\r\nEND:VCARD\r\n");
    // Two entries alike are two cards of two UIDs.
    write("twice.rub", kRossi + kRossi);
    ASSERT_EQ(run({"twice.rub", "twice.vcf", "formato=vcf"}).status, 0);
    // Both records hold the same bytes, so their UIDs differ because giveIdentities() sees them
    // together. Calling uidsOf() with one entry at a time would give the same UID twice.
    const std::vector<std::string> twice = uidsOf(kRossi + kRossi);
    EXPECT_NE(twice[0], twice[1]);
    EXPECT_NE(read("twice.vcf").find("UID:" + twice[1] + "\r\n"), std::string::npos);
}

// The website as a URI (a scheme added where none was typed, said in a parameter) and a
// firm's address as a work address.
TEST_F(ElentexTest, VcardSiteIsAUriAndAFirmHasAWorkAddress) {
    struct Case {
        std::vector<std::string> fields;
        std::string line;  // the card's line that shows it
    };
    const std::string added = "URL;X-VELMORA-SCHEME=added:http://";
    const std::vector<Case> cases = {
        {{"", "Rossi", "", "", "", "", "", "", "", "", "", "", "www.rossi.it"},
         added + "www.rossi.it"},
        {{"", "Rossi", "", "", "", "", "", "", "", "", "", "", "www.rossi.it:8080/a"},
         added + "www.rossi.it:8080/a"},
        {{"", "Rossi", "", "", "", "", "", "", "", "", "", "", "https://rossi.it"},
         "URL:https://rossi.it"},
        {{"", "Rossi", "", "", "", "", "", "", "", "", "", "", "mailto:m@rossi.it"},
         "URL:mailto:m@rossi.it"},
        {{"Ditta Rossi", "", "", "via Po", "1", "", "Roma"}, "ADR;TYPE=work:;;via Po 1;Roma;;;"},
        {{"Ditta Rossi", "Rossi", "", "via Po", "1", "", "Roma"},
         "ADR;TYPE=home:;;via Po 1;Roma;;;"},
        {{"", "", "Anna", "via Po", "1", "", "Roma"}, "ADR;TYPE=home:;;via Po 1;Roma;;;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write("book.rub", entry(c.fields));
        fs::remove(dir / "out.vcf");
        ASSERT_EQ(run({"book.rub", "out.vcf", "formato=vcf"}).status, 0);
        EXPECT_NE(read("out.vcf").find("\r\n" + c.line + "\r\n"), std::string::npos)
            << read("out.vcf");
    }
}

// Lines of at most 75 octets, folded between characters, never inside one.
TEST_F(ElentexTest, VcardLinesFoldedAt75Octets) {
    std::string company;
    // These 62 letters fill the first field in code page 437. In UTF-8 each takes two octets, so
    // the ORG line comes to 4 + 124 = 128 and must be folded. After "ORG:" 71 of the 75 octets are
    // left, an odd number, so a cut by octets alone would fall inside a letter.
    for (int i = 0; i < 62; ++i) company += cp437::fromUtf8("è");
    write("book.rub", entry({company, "", "", std::string(32, 's'), "1234", std::string(12, '9'),
                             std::string(50, 't'), "ABCD"}));
    ASSERT_EQ(run({"book.rub", "out.vcf", "formato=vcf"}).status, 0);
    std::string text = read("out.vcf");
    std::vector<std::string> lines = crlfLines(text);
    std::string unfolded;
    // Undoes the folding: a line that starts with a blank continues the one before, without that
    // blank. Other lines get a newline in front, which marks the borders for the searches below.
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 75u) << line;
        ASSERT_FALSE(line.empty());
        if (line[0] == ' ') {
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << "split character";
            unfolded += line.substr(1);
        } else {
            unfolded += "\n" + line;
        }
    }
    std::string org = "ORG:";
    for (int i = 0; i < 62; ++i) org += "è";
    EXPECT_NE(unfolded.find("\n" + org + "\n"), std::string::npos) << unfolded;
    EXPECT_NE(unfolded.find("\nADR;TYPE=work:;;" + std::string(32, 's') + " 1234;" +
                            std::string(50, 't') + ";ABCD;" + std::string(12, '9') + ";\n"),
              std::string::npos)
        << unfolded;
    EXPECT_GT(lines.size(), 7u);  // both long lines were folded
}

TEST_F(ElentexTest, CsvQuotesWhereNeededAndCutsTrailingBlanks) {
    // Trailing blanks of a field go, leading ones stay, as in "  Rossi". A value with a comma or a
    // quote is quoted, and its inner quotes are doubled. Thirteen columns need 12 commas: two
    // stand between the three values and ten follow. The 100 bytes at the end are too short for a
    // record.
    write("book.rub",
          entry({"Il \"Faro\", bar", "  Rossi", "Anna Maria"}) + kBlank + std::string(100, 'z'));
    ASSERT_EQ(run({"book.rub", "out.csv", "formato=csv"}).status, 0);
    EXPECT_EQ(read("out.csv"), kCsvHeader + "\"Il \"\"Faro\"\", bar\",  Rossi,Anna Maria" +
                                   std::string(10, ',') + "\r\n" + std::string(12, ',') + "\r\n");
    write("empty.rub", "");
    ASSERT_EQ(run({"empty.rub", "empty.csv", "formato=csv"}).status, 0);
    EXPECT_EQ(read("empty.csv"), kCsvHeader);
    ASSERT_EQ(run({"empty.rub", "empty.vcf", "formato=vcf"}).status, 0);
    EXPECT_EQ(read("empty.vcf"), "");
}

// ---- The overwrite question ----

struct AnswerCase {
    const char* name;
    std::string input;
    bool overwrites;
    int questions;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// With one destination Tutti comes to the same as Si, and Termina to the same as No. Another
// letter or an empty line asks again; the end of input counts as no, since no answer can follow
// it.
const std::vector<AnswerCase> kAnswers = {
    {"Si", "s\n", true, 1},
    {"SiCapital", "S\n", true, 1},
    {"Tutti", "t\n", true, 1},
    {"TuttiCapital", "T\n", true, 1},
    {"No", "n\n", false, 1},
    {"NoCapital", "N\n", false, 1},
    {"Termina", "e\n", false, 1},
    {"TerminaCapital", "E\n", false, 1},
    {"OtherAsksAgain", "x\ns\n", true, 2},
    {"EmptyLineAsksAgain", "\nn\n", false, 2},
    {"EndOfInputIsNo", "", false, 1},
};

class Answers : public ElentexTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, ExistingDestination) {
    const AnswerCase& c = GetParam();
    write("book.rub", kRossi);
    write("out.txt", "old text");
    ToolResult r = run({"book.rub", "out.txt"}, c.input);
    EXPECT_EQ(r.out.rfind("out.txt: " + kQuestion, 0), 0u) << r.out;
    std::size_t asked = 0;
    for (std::size_t at = r.out.find("(Si/No/Tutti/tErmina)? "); at != std::string::npos;
         at = r.out.find("(Si/No/Tutti/tErmina)? ", at + 1))
        ++asked;
    EXPECT_EQ(asked, static_cast<std::size_t>(c.questions));
    if (c.overwrites) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(r.out.size() - 5), "O.K.\n");
        EXPECT_EQ(read("out.txt"), kRossiBlock);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "esecuzione terminata...\n");
        EXPECT_EQ(r.out.find("O.K."), std::string::npos);
        // The old text must be whole after a refusal, so the file may not be emptied before the
        // answer is known.
        EXPECT_EQ(read("out.txt"), "old text");
    }
}

INSTANTIATE_TEST_SUITE_P(Elentex, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElentexTest, QuestionComesBeforeTheMissingSourceIsReported) {
    // The answer s allows overwriting, yet the old text must survive: the source has to be found
    // before the destination is emptied. The expected output ends with the answer's letter, a
    // newline and the bell.
    write("out.txt", "old text");
    ToolResult r = run({"nosuch.rub", "out.txt"}, "s\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out.txt: " + kQuestion + "s\n\a");
    EXPECT_EQ(r.err, "nosuch.rub: file non trovato.\n");
    EXPECT_EQ(read("out.txt"), "old text");
}

// ---- Failures ----

struct FailCase {
    const char* name;
    std::string source, destination, input;
    std::string err;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

// A missing last name is reported as file, a missing directory as path. The name in a message is
// cut to 31 characters, here just after "address-". ARKIV and /dev/full exist before the run, so
// their rows need an answer to reach the failure.
const std::vector<FailCase> kFailures = {
    {"MissingSource", "nosuch.rub", "out.txt", "", "nosuch.rub: file non trovato.\n"},
    {"SourceInMissingDirectory", "nodir/book.rub", "out.txt", "",
     "nodir/book.rub: path non trovato.\n"},
    {"LongNameCutTo31", "a-very-long-name-of-an-address-book.rub", "out.txt", "",
     "a-very-long-name-of-an-address-: file non trovato.\n"},
    {"DestinationInMissingDirectory", "book.rub", "nodir/out.txt", "",
     "nodir/out.txt: path non trovato.\n"},
    {"DestinationIsADirectory", "book.rub", "ARKIV", "s\n", "ARKIV: accesso negato.\n"},
    {"WriteFailsOnFullDevice", "book.rub", "/dev/full", "s\n", "/dev/full: errore di scrittura.\n"},
    {"SourceIsADirectory", "ARKIV", "out.txt", "", "ARKIV: accesso negato.\n"},
    // A regular file whose first read fails (EIO): an error, never an empty book.
    {"SourceReadFails", "/proc/self/mem", "out.txt", "", "/proc/self/mem: errore di lettura.\n"},
};

class Failures : public ElentexTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(Failures, ReportedWithTheBellAndStatusOne) {
    const FailCase& c = GetParam();
    write("book.rub", kRossi);
    ToolResult r = run({c.source, c.destination}, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\a');
    EXPECT_EQ(r.out.find("O.K."), std::string::npos);
    EXPECT_EQ(r.err.find("no errore"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Elentex, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory is no file to read: refused as it opens, before the destination is made.
TEST_F(ElentexTest, SourceDirectoryLeavesNoDestinationBehind) {
    ToolResult r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ARKIV: accesso negato.\n");
    EXPECT_FALSE(exists("out.txt"));
}

// Nothing in the book's place can make the tool wait: a FIFO with no writer, a device
// that never ends, a directory or a symlink loop is refused at once, and no destination
// is made.
TEST_F(ElentexTest, SourceThatIsNoFileIsRefusedWithoutWaiting) {
    // Opening a FIFO to read normally waits until someone opens it to write, so a plain open would
    // block here.
    ASSERT_EQ(mkfifo((dir / "ARKIV/120asd12.rub").c_str(), 0600), 0);
    fs::create_directory_symlink("loop-b", dir / "loop-a");
    fs::create_directory_symlink("loop-a", dir / "loop-b");
    for (const char* source :
         {"ARKIV/120asd12.rub", "arkiv\\120ASD12.RUB", "/dev/zero", "ARKIV", "loop-a"}) {
        SCOPED_TRACE(source);
        ToolResult r = run({source, "out.txt", "formato=vcf"});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(source) + ": accesso negato.\n");
        EXPECT_FALSE(exists("out.txt"));
    }
}

TEST_F(ElentexTest, SourceAsDestinationIsRefusedAndTheBookKept) {
    const std::string book = kRossi;
    write("ARKIV/120asd12.rub", book);
    // A hard link is the same file under an unrelated name, so comparing paths cannot reveal it,
    // and emptying it as the destination would empty the book.
    fs::create_hard_link(dir / "ARKIV/120asd12.rub", dir / "linked.rub");
    for (const char* destination : {"ARKIV/120asd12.rub", "arkiv\\120ASD12.RUB", "./linked.rub"}) {
        ToolResult r = run({"ARKIV/120asd12.rub", destination}, "s\n");
        EXPECT_EQ(r.status, 1) << destination;
        EXPECT_EQ(r.out, "") << destination;  // not even the question
        EXPECT_NE(r.err.find("stesso file"), std::string::npos) << r.err;
        EXPECT_EQ(read("ARKIV/120asd12.rub"), book) << destination;
    }
}

// The tool talks through standard input and output only: no terminal library in it.
TEST(ElentexBinary, LinksNoScreenLibrary) {
    std::string command = std::string("ldd ") + ELENTEX_PATH + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string listing;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) listing += buffer;
    ASSERT_EQ(pclose(p), 0) << listing;
    // Shows that the listing is a real one: an empty listing would also pass the search for curses
    // below.
    EXPECT_NE(listing.find("libc.so"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("curses"), std::string::npos) << listing;
}

}  // namespace

namespace {

// cancellati=si: after the book's entries, those that saves took out or changed, each
// with the time it left the book, in every format.
TEST_F(ElentexTest, DeletedEntriesFollowWithTheirTimes) {
    write("ARKIV/120asd12.rub", kRossi);
    AddressRecord bianchi;
    const std::string bytes = entry({"", "Bianchi", "Anna"});
    decodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bianchi);
    // A fixed time makes the expected texts certain: 4 March 2002 appears as 04/03/2002 in the
    // text, 2002-03-04 in the CSV and 20020304 in the card.
    history::setClock([] { return history::Stamp{2002, 3, 4, 5, 6, 7}; });
    // Adds Bianchi to the history beside the book, with importex as the program named in the text
    // output. The book itself never held this entry, so its appearance in an output comes from the
    // history.
    ASSERT_EQ(appendBookEntries({&bianchi, 1}, "importex", (dir / "ARKIV").string(),
                                (dir / "ARKIV" / "120asd12.cnc").string()),
              history::AppendResult::appended);
    history::setClock(nullptr);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> inOrder;  // texts the file holds, in this order
    };
    // The CSV gets one more column, Cancellata. It is empty for an entry still in the book, whose
    // row therefore ends in a comma, and holds the time for one that left.
    const std::vector<Case> cases = {
        {{"ARKIV/120asd12.rub", "out.txt", "cancellati=si"},
         {"Rossi", "Voci cancellate o modificate:\r\n",
          "cancellata o modificata il 04/03/2002 alle 05:06:07 da importex\r\n", "Bianchi"}},
        {{"formato=csv", "CANCELLATI=SI", "ARKIV/120asd12.rub", "out.txt"},
         {",Cancellata\r\n", "Rossi", ",\r\n", "Bianchi", ",2002-03-04 05:06:07\r\n"}},
        {{"ARKIV/120asd12.rub", "out.txt", "cancellati=si", "formato=vcf"},
         {"Rossi", "END:VCARD", "UID:cancellata-20020304T050607-", "Bianchi",
          "X-VELMORA-CANCELLATA:20020304T050607\r\nEND:VCARD\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        fs::remove(dir / "out.txt");
        ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = read("out.txt");
        std::size_t at = 0;
        for (const std::string& part : c.inOrder) {
            // Each search starts where the last match began, so the parts must appear in the order
            // given; an earlier occurrence does not count.
            at = text.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\n" << text;
        }
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ARKIV/120asd12.rub", "out.txt"},
          {"ARKIV/120asd12.rub", "out.txt", "cancellati=no", "formato=csv"}}) {
        fs::remove(dir / "out.txt");
        EXPECT_EQ(run(args).status, 0);
        EXPECT_EQ(read("out.txt").find("Bianchi"), std::string::npos);
        EXPECT_EQ(read("out.txt").find("Cancellata"), std::string::npos);
    }
    // out.txt is still there from the loop above, and without input the overwrite question would
    // also end in status 1. The message is what shows that the value was refused.
    ToolResult r = run({"ARKIV/120asd12.rub", "out.txt", "cancellati=forse"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cancellati= vuole si o no: forse"), std::string::npos) << r.err;
}

}  // namespace
