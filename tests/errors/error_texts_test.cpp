#include "errors/error_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace {

// Properties every text must have, then samples of the ones the user meets most and of
// every accented letter; the tables themselves live in the code only.
std::vector<std::string_view> allTexts() {
    std::vector<std::string_view> texts(hardErrorTexts.begin(), hardErrorTexts.end());
    texts.insert(texts.end(), errorNumberTexts.begin(), errorNumberTexts.end());
    return texts;
}

TEST(ErrorTexts, EveryTextIsPrintableCodePage437ThatFitsTheLongestLine) {
    for (std::string_view text : allTexts()) {
        SCOPED_TRACE(std::string(text));
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
        EXPECT_NE(text.back(), '.');  // formatError adds the full stop
        for (unsigned char c : text) {
            EXPECT_GE(c, 0x20) << "a control byte";
            // CP437 letters only (up to 0xA5): a UTF-8 byte here shows as a line-drawing sign.
            EXPECT_LE(c, 0xA5);
        }
        // The longest prefix, ": ", the text and the full stop stay within a screen row.
        EXPECT_LE(31 + 2 + text.size() + 1, 80u);
    }
}

TEST(ErrorTexts, AccessorsAgreeWithTheTables) {
    for (size_t i = 0; i < hardErrorTexts.size(); ++i)
        EXPECT_STREQ(hardErrorText(static_cast<int>(i)), hardErrorTexts[i]) << i;
    for (size_t i = 0; i < errorNumberTexts.size(); ++i)
        EXPECT_STREQ(errorNumberText(static_cast<int>(i)), errorNumberTexts[i]) << i;
}

TEST(ErrorTexts, EachNumberHasItsOwnText) {
    // Only the two reserved critical-error codes share a text.
    std::set<std::string_view> hard(hardErrorTexts.begin(), hardErrorTexts.end());
    EXPECT_EQ(hard.size(), hardErrorTexts.size() - 1);
    EXPECT_STREQ(hardErrorText(13), hardErrorText(14));
    std::set<std::string_view> numbers(errorNumberTexts.begin(), errorNumberTexts.end());
    EXPECT_EQ(numbers.size(), errorNumberTexts.size());
    // The numbers that DOS leaves unnamed say their number.
    for (int n = 26; n <= 32; ++n)
        EXPECT_EQ(errorNumberText(n), "errore codice " + std::to_string(n));
}

TEST(ErrorTexts, SamplesReadAsTheUserSeesThem) {
    struct Sample {
        bool hard;
        int number;
        const char* utf8;
    };
    for (const Sample& c : {
             Sample{true, 0, "protetto da scrittura"},
             {true, 1, "unità sconosciuta"},
             {true, 2, "dispositivo non pronto"},
             {true, 9, "stampante non inline"},
             {true, 16, "device errore"},
             {false, 0, "no errore"},
             {false, 2, "file non trovato"},
             {false, 5, "accesso negato"},
             {false, 8, "non c'è abbastanza memoria"},
             {false, 18, "non ci sono più files"},
             {false, 23, "spazio disco insufficiente"},
             {false, 24, "errore di scrittura"},
             {false, 25, "errore di lettura"},
             {false, 35, "file già esistente"},
             {false, 36, "protezione violata"},
         }) {
        SCOPED_TRACE(c.utf8);
        const char* text = c.hard ? hardErrorText(c.number) : errorNumberText(c.number);
        EXPECT_EQ(std::string(text), cp437::fromUtf8(c.utf8));
    }
    // The accented letters are single CP437 bytes.
    EXPECT_EQ(std::string(hardErrorText(1)), "unit\x85 sconosciuta");
    EXPECT_EQ(std::string(errorNumberText(8)), "non c'\x8A abbastanza memoria");
    EXPECT_EQ(std::string(errorNumberText(18)), "non ci sono pi\x97 files");
    EXPECT_EQ(std::string(errorNumberText(35)), "file gi\x85 esistente");
}

TEST(ErrorTexts, NumbersOutsideTheTablesGetAFixedText) {
    for (int n : {-32768, -1, 37, 40, 255, 32767})
        EXPECT_STREQ(errorNumberText(n), "errore sconosciuto") << n;
    for (int code : {-1, 17, 40, 255, 65535})
        EXPECT_STREQ(hardErrorText(code), "errore sconosciuto") << code;
}

struct FormatCase {
    std::optional<std::string> prefix;
    int number;
    std::string expected;
};

TEST(ErrorTexts, FormatErrorBuildsOneLine) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    for (const FormatCase& c : {
             FormatCase{"errore", 23, "errore: spazio disco insufficiente."},
             {"errore", 40, "errore: errore sconosciuto."},
             {"errore", 0, "errore: no errore."},
             {"errore", 16, "errore: tentata rimozione della directory corrente."},
             {forty, 2, forty.substr(0, 31) + ": file non trovato."},
             {forty.substr(0, 31), 2, forty.substr(0, 31) + ": file non trovato."},
             {std::nullopt, 2, "file non trovato."},
             {std::string(), 2, ": file non trovato."},
             {"x", -1, "x: errore sconosciuto."},
             {"ARKIV\\120ASD12.DAT", 35, "ARKIV\\120ASD12.DAT: file gi\x85 esistente."},
         }) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatError(c.prefix ? c.prefix->c_str() : nullptr, c.number), c.expected);
    }
    EXPECT_EQ(formatError("errore", 16).size(), 51u);  // the longest line of the system
}

// Runs reportError under a locale and gives what reached stdout and stderr.
struct Reported {
    std::string out, err;
};

Reported report(const char* locale, const char* prefix, int number) {
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", locale, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    reportError(prefix, number);
    Reported r{testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    return r;
}

TEST(ErrorTexts, ReportErrorRingsAndWritesTheLine) {
    struct Case {
        const char* prefix;
        int number;
        std::string err;
    };
    for (const Case& c : {Case{nullptr, 2, "file non trovato.\n"},
                          {"rubrica.txt", 24, "rubrica.txt: errore di scrittura.\n"},
                          {"rubrica.txt", 77, "rubrica.txt: errore sconosciuto.\n"},
                          {"", 5, ": accesso negato.\n"}}) {
        SCOPED_TRACE(c.err);
        Reported r = report("C.UTF-8", c.prefix, c.number);
        EXPECT_EQ(r.out, "\a");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ErrorTexts, ReportErrorWritesTheTerminalsEncoding) {
    Reported utf8 = report("C.UTF-8", "elenco", 35);
    EXPECT_EQ(utf8.err, "elenco: file già esistente.\n");
    // Not UTF-8: the text with ASCII stand-ins, never a CP437 byte the terminal would take
    // for another sign or a control code.
    Reported ascii = report("C", "elenco", 35);
    EXPECT_EQ(ascii.err, "elenco: file gia esistente.\n");
    // A UTF-8 locale that is named but not installed still means a UTF-8 terminal.
    Reported missing = report("xx_YY.UTF-8", "elenco", 35);
    EXPECT_EQ(missing.err, "elenco: file già esistente.\n");
    Reported latin = report("xx_YY.ISO-8859-1", "elenco", 8);
    EXPECT_EQ(latin.err, "elenco: non c'e abbastanza memoria.\n");
    // A CP437 file name in the prefix is converted too.
    Reported name = report("C.UTF-8", "citt\x85.txt", 2);
    EXPECT_EQ(name.err, "città.txt: file non trovato.\n");
    // Elsewhere the name is what the user typed, in the terminal's own encoding.
    Reported typed = report("C", "citt\xE0.txt", 18);
    EXPECT_EQ(typed.err, "citt\xE0.txt: non ci sono piu files.\n");
}

}  // namespace
