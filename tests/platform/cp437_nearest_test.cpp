// Nearest CP437 forms of what the code page lacks, the same under every locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct FormCase {
    char32_t u;
    std::string form;  // CP437; empty: no form
};

const std::vector<FormCase> kFormCases = {
    // The code page's own letters stay themselves.
    {U'a', "a"},
    {U'à', "\x85"},
    {U'è', "\x8A"},
    {U'é', "\x82"},
    {U'ì', "\x8D"},
    {U'ò', "\x95"},
    {U'ù', "\x97"},
    {U'É', "\x90"},
    {U'ß', "\xE1"},
    {U'£', "\x9C"},
    // The Italian capitals and other Latin-1 letters it lacks.
    {U'À', "A"},
    {U'È', "E"},
    {U'Ì', "I"},
    {U'Ò', "O"},
    {U'Ù', "U"},
    {U'Á', "A"},
    {U'Ó', "O"},
    {U'Ê', "E"},
    {U'õ', "o"},
    {U'ý', "y"},
    // Symbols.
    {U'€', "EUR"},
    {U'‘', "'"},
    {U'’', "'"},
    {U'“', "\""},
    {U'”', "\""},
    {U'„', "\""},
    {U'—', "-"},
    {U'–', "-"},
    {U'−', "-"},
    {U'…', "..."},
    {U'•', "*"},  // its CP437 byte is a control code, not text
    // What iconv's own tables add.
    {U'Ł', "L"},
    {U'Ā', "A"},
    {U'Œ', "OE"},
    {U'ﬁ', "fi"},
    {U'©', "(C)"},
    {U'™', "(TM)"},
    // No form at all.
    {U'中', ""},
    {U'☃', ""},
    {U'►', ""},  // a screen glyph of the control range
    {0xFFFD, ""},
    {0x0301, ""},  // a combining accent alone
};

void expectForms() {
    for (const FormCase& c : kFormCases)
        EXPECT_EQ(cp437::nearestForm(c.u), c.form) << "U+" << std::hex << int(c.u);
}

TEST(Cp437Nearest, FormsOfSingleCodePointsUnderAnyLocale) {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        if (!std::setlocale(LC_ALL, locale)) continue;
        expectForms();
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Cp437Nearest, StringsReportWhatHadNoForm) {
    struct Case {
        std::string utf8;
        std::string text;
        std::vector<char32_t> missing;
    };
    const std::vector<Case> cases = {
        {"Città di Forlì", "Citt\x85 di Forl\x8D", {}},
        {"ÈRA “così” — 5 €", "ERA \"cos\x8D\" - 5 EUR", {}},
        {"Li 中 ☃ x", "Li   x", {U'中', U'☃'}},
        // Decomposed accents, as some systems write them.
        {"e\u0300 E\u0300 u\u0308 n\u0303", "\x8A E \x81 \xA4", {}},
        {"n\u0301\u0302", "n", {}},    // no such letter: the bare letter
        {"\u0301x", "x", {0x0301}},    // an accent on nothing
        {"a\xC3(b", "a(b", {0xFFFD}},  // malformed UTF-8
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        cp437::NearestText got = cp437::fromUtf8Nearest(c.utf8);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.missing, c.missing);
    }
}

}  // namespace
