#include "errors/error_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/cp437.h"

namespace {

// The tables as the user reads them (UTF-8 here; stored as CP437).
const char* const kHardTexts[17] = {"protetto da scrittura",
                                    "unità sconosciuta",
                                    "dispositivo non pronto",
                                    "comando sconosciuto",
                                    "data errore (CRC)",
                                    "errata richiesta",
                                    "seek errore",
                                    "sconosciuto media type",
                                    "settore non trovato",
                                    "stampante non inline",
                                    "scrittura fallita",
                                    "lettura fallita",
                                    "errore generale",
                                    "riservato",
                                    "riservato",
                                    "disco non valido",
                                    "device errore"};

const char* const kNumberTexts[37] = {"no errore",
                                      "numero funzione non valido",
                                      "file non trovato",
                                      "path non trovato",
                                      "troppi files aperti",
                                      "accesso negato",
                                      "numero file errato",
                                      "blocco di memoria liberato",
                                      "non c'è abbastanza memoria",
                                      "indirizzo di memoria non valido",
                                      "ambiente non valido",
                                      "formato non valido",
                                      "codice d'accesso non valido",
                                      "valore non valido",
                                      "errore sconosciuto (E14)",
                                      "drive non valido",
                                      "tentata rimozione della directory corrente",
                                      "diverso device",
                                      "non ci sono più files",
                                      "argomento non valido",
                                      "lista argomenti troppo lunga",
                                      "formato errato",
                                      "collegamento Cross-device",
                                      "spazio disco insufficiente",
                                      "errore di scrittura",
                                      "errore di lettura",
                                      "errore codice 26",
                                      "errore codice 27",
                                      "errore codice 28",
                                      "errore codice 29",
                                      "errore codice 30",
                                      "errore codice 31",
                                      "errore codice 32",
                                      "l'argomento deve essere un numero",
                                      "valore troppo grande",
                                      "file già esistente",
                                      "protezione violata"};

TEST(ErrorTexts, TablesHoldTheTextsInCodePage437) {
    ASSERT_EQ(hardErrorTexts.size(), 17u);
    ASSERT_EQ(errorNumberTexts.size(), 37u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(std::string(hardErrorText(i)), cp437::fromUtf8(kHardTexts[i])) << i;
        EXPECT_EQ(std::string(hardErrorTexts[static_cast<size_t>(i)]), hardErrorText(i));
    }
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(std::string(errorNumberText(i)), cp437::fromUtf8(kNumberTexts[i])) << i;
        EXPECT_EQ(std::string(errorNumberTexts[static_cast<size_t>(i)]), errorNumberText(i));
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
