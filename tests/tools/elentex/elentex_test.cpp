// elentex run as a program on address books built by the tests.
#include <gtest/gtest.h>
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
const std::string kDashes(66, '-');

class ElentexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "elentex-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directory(dir / "ARKIV");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ToolResult run(const std::vector<std::string>& args, const std::string& input = "",
                   const std::string& locale = "C.UTF-8") {
        return runTool(ELENTEX_PATH, args, input, dir, locale);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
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
constexpr std::size_t kRecordBytes = 347;

std::string pad(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// An entry as velmora stores it: every field blank-padded to its width with a zero byte
// after it, and a link slot of zeros.
std::string entry(const std::vector<std::string>& values) {
    std::string bytes;
    for (std::size_t f = 0; f < 13; ++f) {
        bytes += pad(f < values.size() ? values[f] : "", kFieldSizes[f] - 1);
        bytes += '\0';
    }
    bytes += std::string(4, '\0');
    return bytes;
}

const std::string kRossi =
    entry({cp437::fromUtf8("Società Rossi"), "Rossi", "Mario", "via Roma", "12/a", "00100", "Roma",
           "RM", "06 1234567", "06 7654321", "333 1111111", "06 0000000", "www.rossi.it"});
const std::string kBlank = entry({});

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
    std::string err;
    int status;
};
void PrintTo(const ArgCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<ArgCase> kArgCases = {
    {"NoArguments", {}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"OnlySource", {"book.rub"}, "\nhai omesso un parametro obbligatorio...\n", 1},
    {"HelpSlash", {"/?"}, "", 0},
    {"HelpQuestionMark", {"?"}, "", 0},
    {"HelpAfterTwoNames", {"one", "two", "?"}, "", 0},
    {"HelpBeforeNames", {"/?", "one", "two", "three"}, "", 0},
    {"ThirdNameBeforeHelp", {"one", "two", "three", "/?"}, "\nlinea di comando errata...\n", 1},
    {"ThirdName", {"one", "two", "three"}, "\nlinea di comando errata...\n", 1},
    {"HelpSwitchesAreExact", {"/??", "-?"}, "__convert__", 1},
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

TEST_F(ElentexTest, UsageInAnAsciiLocaleUsesStandIns) {
    ToolResult r = run({"/?"}, "", "C");
    EXPECT_NE(r.out.find("verra convertito"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

// ---- Conversion ----

TEST_F(ElentexTest, BlocksInFileOrderShortTailIgnored) {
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
    bytes.replace(0, 6, std::string("Ditta\0", 6));  // another program's field, not padded
    write("book.rub", bytes);
    ASSERT_EQ(run({"book.rub", "out.txt"}).status, 0);
    EXPECT_EQ(crlfLines(read("out.txt"))[0], "Ditta");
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
        EXPECT_EQ(read("out.txt"), "old text");
    }
}

INSTANTIATE_TEST_SUITE_P(Elentex, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElentexTest, QuestionComesBeforeTheMissingSourceIsReported) {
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

TEST_F(ElentexTest, SourceAsDestinationIsRefusedAndTheBookKept) {
    const std::string book = kRossi;
    write("ARKIV/120asd12.rub", book);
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
    EXPECT_NE(listing.find("libc.so"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("curses"), std::string::npos) << listing;
}

}  // namespace
