// The vCard and CSV readers and writers: the grammar of the three vCard versions, the
// mapping onto the thirteen fields, and entries that come back as they went out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "store/book/address_record.h"
#include "tests/tools/importex/book_records.h"
#include "tools/common/contact_read.h"
#include "tools/common/contact_write.h"
#include "tools/common/text_decode.h"
#include "tools/common/vcard_read.h"
#include "tools/importex/import_entry.h"

namespace {

// Puts a CR before each LF, so the cases can be written with plain \n. A CR already in the text is
// kept, so "\r\n" would come out as "\r\r\n": pass bare LF text only.
std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The value of the first property of that name in the only card.
std::string valueOf(const std::string& file, const std::string& name) {
    // EXPECT_EQ records a failure but lets the function run on, so the empty check has to come
    // before cards[0]. The two bracketed markers keep a missing card or property apart from one
    // with an empty value: the PHOTO case expects "" and would otherwise pass with no PHOTO read
    // at all.
    std::vector<Vcard> cards = readVcards(file);
    EXPECT_EQ(cards.size(), 1u);
    if (cards.empty()) return "<no card>";
    // Names are compared exactly, while the group case writes "item1.tel" and asks for "TEL". The
    // reader therefore has to hand names over in upper case with the group taken off.
    for (const VcardProperty& p : cards[0].properties)
        if (p.name == name) return p.value;
    return "<none>";
}

// Each case is a whole file reduced to one property of one card, so the last cases also check that
// text outside the card, and a card nested in it, add neither a card nor a property that hides the
// right one.
TEST(VcardReader, LineGrammarOfTheThreeVersions) {
    struct Case {
        const char* what;
        std::string file;
        std::string property, value;
    };
    // Little-endian UTF-16 made by hand: the mark FF FE, then each ASCII character followed by a
    // zero byte, so 'A' becomes 41 00. The characters are appended as a list because a C string
    // would end at the zero.
    const std::string utf16 = std::string("\xFF\xFE", 2) + [] {
        std::string s;
        for (char c : std::string("BEGIN:VCARD\r\nFN:Ana\r\nEND:VCARD\r\n")) s += {c, '\0'};
        return s;
    }();
    // The same fold reads differently by version: 3.0 takes one of the two blanks after "ab" and
    // leaves "ab cd", while 2.1 takes only the line end and keeps its single blank. In the
    // quoted-printable case the "=" at the line end joins the lines and =E0 and =F9 are read as
    // ISO-8859-1. The UTF-8 mark stands in a literal of its own because the B and E of BEGIN are
    // hex digits and would be drawn into the \xBF escape.
    const std::vector<Case> cases = {
        {"3.0 fold drops one blank", crlf("BEGIN:VCARD\nVERSION:3.0\nNOTE:ab\n  cd\nEND:VCARD\n"),
         "NOTE", "ab cd"},
        {"4.0 fold with a tab", crlf("BEGIN:VCARD\nVERSION:4.0\nNOTE:ab\n\tcd\nEND:VCARD\n"),
         "NOTE", "abcd"},
        {"2.1 fold keeps the blank", crlf("BEGIN:VCARD\nVERSION:2.1\nNOTE:ab\n cd\nEND:VCARD\n"),
         "NOTE", "ab cd"},
        {"quoted-printable soft break and charset",
         crlf("BEGIN:VCARD\nVERSION:2.1\nNOTE;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Citt=E0 =\n"
              "e pi=F9\nEND:VCARD\n"),
         "NOTE", "Città e più"},
        {"quoted-printable in UTF-8",
         crlf("BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E2=82=AC=3D\nEND:VCARD\n"),
         "N", "€="},
        {"no charset, not UTF-8: Windows-1252", "BEGIN:VCARD\nFN:Citt\xE0 \x80\nEND:VCARD\n", "FN",
         "Città €"},
        {"UTF-8 mark, bare LF",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\nFN:Ana\nEND:VCARD\n",
         "FN", "Ana"},
        {"UTF-16 with its mark", utf16, "FN", "Ana"},
        {"bare CR", "BEGIN:VCARD\rFN:Ana\rEND:VCARD\r", "FN", "Ana"},
        {"group, any case", crlf("begin:vcard\nitem1.tel;type=cell:1\nend:vcard\n"), "TEL", "1"},
        {"quoted parameter holding : and ;",
         crlf("BEGIN:VCARD\nADR;LABEL=\"a:b;c\";TYPE=home:;;x;y\nEND:VCARD\n"), "ADR", ";;x;y"},
        {"inline binary data left out",
         crlf("BEGIN:VCARD\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\n BBBB\nEND:VCARD\n"), "PHOTO", ""},
        {"a card the file cuts off", crlf("BEGIN:VCARD\nFN:Ana\n"), "FN", "Ana"},
        {"text around the card", crlf("junk\nFN:No\nBEGIN:VCARD\nFN:Ana\nEND:VCARD\nFN:No\n"), "FN",
         "Ana"},
        {"a card inside a card",
         crlf("BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nFN:Outer\nEND:VCARD\n"), "FN",
         "Outer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueOf(c.file, c.property), c.value);
    }
}

// The three versions write types differently: 2.1 as bare words, 3.0 as comma lists and repeated
// TYPE parameters, 4.0 as one quoted list. hasType must answer alike for all of them.
TEST(VcardReader, ParametersTypesAndStructuredValues) {
    std::vector<Vcard> cards =
        readVcards(crlf("BEGIN:VCARD\nVERSION:2.1\nTEL;WORK;FAX:1\nEND:VCARD\n"
                        "BEGIN:VCARD\nVERSION:3.0\nTEL;TYPE=work,voice;TYPE=PREF:2\nEND:VCARD\n"
                        "BEGIN:VCARD\nVERSION:4.0\nTEL;TYPE=\"home,cell\":3\nEND:VCARD\n"));
    // ASSERT rather than EXPECT, because the lines below index the cards. They also take
    // properties[0] to be the TEL line, which holds only while VERSION goes to the card's version
    // member and not among its properties.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].version, "2.1");
    EXPECT_TRUE(hasType(cards[0].properties[0], "fax"));
    EXPECT_TRUE(hasType(cards[0].properties[0], "WORK"));
    EXPECT_TRUE(hasType(cards[1].properties[0], "voice"));
    EXPECT_TRUE(hasType(cards[1].properties[0], "pref"));
    EXPECT_FALSE(hasType(cards[1].properties[0], "home"));
    EXPECT_TRUE(hasType(cards[2].properties[0], "cell"));
    // "ell" lies inside "cell", so this fails if types are ever matched as substrings instead of
    // whole words.
    EXPECT_FALSE(hasType(cards[2].properties[0], "ell"));

    // Splitting comes before unescaping: "a\;b" stays one piece and then loses its backslash.
    // Commas are plain text when the separator is ';', whether escaped or not. The empty piece
    // between two separators is kept, and a lone backslash at the very end stays as it is.
    EXPECT_EQ(splitValue("a\\;b;c\\,d,e;;\\\\;x\\ny\\", ';'),
              (std::vector<std::string>{"a;b", "c,d,e", "", "\\", "x\ny\\"}));
    // An empty value is one empty component, not none.
    EXPECT_EQ(splitValue("", ';'), std::vector<std::string>{""});
    // \N is a line break like \n, and \: gives a bare colon, but an unknown escape such as \q
    // keeps its backslash, so no character of the value is lost.
    EXPECT_EQ(unescapeValue("a\\Nb\\:c\\qd"), "a\nb:c\\qd");
}

// A card as text, every part of it, to compare two readings.
std::string shown(const std::vector<Vcard>& cards) {
    // The value stands between two '=' signs so that a blank gained or lost at its ends shows up
    // in the comparison. Raw text, group, binary flag and parameters are there too, because a
    // wrongly joined piece could spoil any of them and leave the value intact.
    std::string out;
    for (const Vcard& card : cards) {
        out += "[" + card.version + "]\n";
        for (const VcardProperty& p : card.properties) {
            out += p.group + "." + p.name + (p.binary ? " binary" : "") + " =" + p.value + "= " +
                   p.raw;
            for (const VcardParam& param : p.params) out += " " + param.name + "=" + param.value;
            out += "\n";
        }
    }
    return out;
}

// The same text read as it comes, in pieces cut anywhere (in a line end, a fold, a soft
// break, between CR and LF), gives the same cards as read whole.
TEST(VcardReader, PiecesCutAnywhereGiveTheSameCards) {
    // Four cards: a 2.1 card with another nested under AGENT, which is not counted, a 3.0 card
    // with bare CR line ends, a 4.0 card whose note begins with a fold, and one the text cuts off.
    // CRLF, CR and LF are mixed on purpose, since a CR at the end of a piece may or may not be
    // followed by its LF in the next.
    const std::string text =
        "junk before\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:Rossi;Mario\r\nNOTE:ab\r\n cd\r\n"
        "NOTE;QUOTED-PRINTABLE:Citt=E0 =\r\ne pi=F9\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:x\r\n"
        "END:VCARD\r\nEND:VCARD\rBEGIN:VCARD\rVERSION:3.0\rFN:Ana\r\n\tB\rEND:VCARD\n\n"
        "BEGIN:VCARD\nVERSION:4.0\nNOTE:\n  folded\nEND:VCARD\r\n\r\nBEGIN:VCARD\nFN:cut off";
    const std::string whole = shown(readVcards(text));
    // Without this count the test would also pass if both ways of reading found nothing.
    ASSERT_EQ(readVcards(text).size(), 4u);
    // Feeds the text between successive cuts, then what is left after the last one. The cuts must
    // be in ascending order, as each length is cut - from in unsigned arithmetic. finishVcards has
    // to follow the last piece: the fourth card has neither an END line nor a final line end, so
    // only the end of input can complete it.
    auto inPieces = [&text](const std::vector<std::size_t>& cuts) {
        VcardStream stream;
        std::vector<Vcard> cards;
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            feedVcards(stream, std::string_view(text).substr(from, cut - from), cards);
            from = cut;
        }
        feedVcards(stream, std::string_view(text).substr(from), cards);
        finishVcards(stream, cards);
        return shown(cards);
    };
    // Both ends are included, so an empty first piece and an empty last piece are tried as well.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(inPieces({cut}), whole);
    }
    // Here several cuts fall in one reading. With size 1 every line end, fold and escape is split
    // at each of its bytes, which a single cut cannot do.
    for (std::size_t size : {1u, 2u, 3u, 7u}) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = size; at < text.size(); at += size) cuts.push_back(at);
        EXPECT_EQ(inPieces(cuts), whole) << size;
    }
}

// Reads one card written with plain \n and maps it. With no card it returns blank fields after
// recording the failure, so the caller's comparisons still run instead of indexing an empty
// vector.
ContactFields mapped(const std::string& lfCard) {
    std::vector<Vcard> cards = readVcards(crlf(lfCard));
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? ContactFields{} : fieldsOfVcard(cards[0]);
}

// A phone goes to the field of its type and never to another type's; one without a type
// to a free voice line. A number that does not fit loses its blanks and punctuation, and
// one that still does not fit stays on the card rather than being cut into another number.
TEST(VcardMapping, PhonesGoToTheirTypeAndNoOther) {
    struct Case {
        const char* what;
        std::string tels;                   // TEL lines
        std::array<std::string, 4> phones;  // home, office, mobile, fax
        int dropped;
    };
    // The limit at work is 17 characters. "+39 (333) 123-45-678" has 20 and fits as 14 once
    // stripped; "+39 0541 1234 567" has exactly 17 and keeps its blanks; "+39 06 1234 5678 9012
    // 345" still has 20 after stripping, so it is counted as dropped. Among the untyped numbers,
    // VOICE and PREF claim no field: 1 and 2 take home and office, and the other three are
    // dropped.
    const std::vector<Case> cases = {
        {"one of each",
         "TEL;TYPE=fax:4\nTEL;TYPE=cell:3\nTEL;TYPE=work:2\nTEL;TYPE=home:1\n",
         {"1", "2", "3", "4"},
         0},
        {"a second mobile is no office phone",
         "TEL;CELL:3\nTEL;CELL:33\nTEL;HOME:1\n",
         {"1", "", "3", ""},
         1},
        {"a second mobile is no fax", "TEL;TYPE=cell:3\nTEL;TYPE=CELL:33\n", {"", "", "3", ""}, 1},
        {"untyped ones are voice lines",
         "TEL:1\nTEL:2\nTEL;VOICE:3\nTEL;PREF:4\nTEL:5\n",
         {"1", "2", "", ""},
         3},
        {"a work fax is a fax", "TEL;TYPE=work,fax:4\nTEL;TYPE=work:2\n", {"", "2", "", "4"}, 0},
        {"tel: URIs", "TEL;VALUE=uri;TYPE=cell:tel:+39-3\n", {"", "", "+39-3", ""}, 0},
        {"empty values are no phones", "TEL;TYPE=home:\nTEL:1\n", {"1", "", "", ""}, 0},
        {"too long: blanks and punctuation go",
         "TEL;TYPE=cell:+39 (333) 123-45-678\n",
         {"", "", "+3933312345678", ""},
         0},
        {"still too long: kept on the card, never cut",
         "TEL;TYPE=home:+39 06 1234 5678 9012 345\nTEL;TYPE=work:02 1\n",
         {"", "02 1", "", ""},
         1},
        {"a number of 17 stays as written",
         "TEL;TYPE=fax:+39 0541 1234 567\n",
         {"", "", "", "+39 0541 1234 567"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactFields f = mapped("BEGIN:VCARD\n" + c.tels + "END:VCARD\n");
        EXPECT_EQ(f.values[8], c.phones[0]);
        EXPECT_EQ(f.values[9], c.phones[1]);
        EXPECT_EQ(f.values[10], c.phones[2]);
        EXPECT_EQ(f.values[11], c.phones[3]);
        EXPECT_EQ(f.dropped, c.dropped);
    }
}

// An address given only as text, or only in ADR's extended part, fills the street and the
// town; ADR's own fields come first.
TEST(VcardMapping, AnAddressOnlyAsTextOrInTheExtendedPart) {
    struct Case {
        const char* what;
        std::string lines;
        std::array<std::string, 5> address;  // street, number, post code, town, province
    };
    // A label is read line by line: "Via Roma 12" gives street and number, "00100 Roma RM" gives
    // post code, town and province. In the ADR parameter the line break is written ^n. In the last
    // case the sources are merged: street and number are already filled from ADR, so "Via B 2" is
    // passed over, but the label still supplies Parma and PR.
    const std::vector<Case> cases = {
        {"LABEL of 3.0",
         "LABEL;TYPE=HOME:Via Roma 12\\n00100 Roma RM\n",
         {"Via Roma", "12", "00100", "Roma", "RM"}},
        {"ADR's LABEL parameter",
         "ADR;LABEL=\"Corso Italia 3^nMilano (MI)\":;;;;;;\n",
         {"Corso Italia", "3", "", "Milano", "MI"}},
        {"the extended part alone",
         "ADR:;Via Verdi 7;;Bologna;BO;40121;\n",
         {"Via Verdi", "7", "40121", "Bologna", "BO"}},
        {"ADR first, LABEL for what it lacks",
         "ADR:;;Via A 1;;;;\nLABEL:Via B 2\\nParma PR\n",
         {"Via A", "1", "", "Parma", "PR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactFields f = mapped("BEGIN:VCARD\nN:X\n" + c.lines + "END:VCARD\n");
        // Fields 3 to 7, in the order of the struct above. The extra parentheses are needed
        // because the preprocessor would split the macro's arguments at the commas inside the
        // braces.
        EXPECT_EQ((std::array<std::string, 5>{f.values[3], f.values[4], f.values[5], f.values[6],
                                              f.values[7]}),
                  c.address);
    }
}

TEST(VcardMapping, NamesCompanyAddressAndWhatIsDropped) {
    struct Case {
        const char* what;
        std::string lines;
        std::vector<std::pair<int, std::string>> fields;  // the fields that are not blank
        int dropped;
    };
    // The dropped count is per piece of information, not per component: post box, extension and
    // country of one ADR count once. In the e-mail case EMAIL, NOTE, BDAY and X-AIM make the 4.
    // UID, REV, PRODID and the other X- lines count nothing, nor do the empty FN and NOTE.
    const std::vector<Case> cases = {
        {"given and additional names, prefix dropped",
         "N:Rossi;Anna;Maria,Luisa;Dott.;\n",
         {{1, "Rossi"}, {2, "Anna Maria Luisa"}},
         1},
        {"FN without N: the surname, no guess", "FN:Anna Rossi\n", {{1, "Anna Rossi"}}, 0},
        {"FN equal to ORG: a company only", "FN:Bar Sport\nORG:Bar Sport\n", {{0, "Bar Sport"}}, 0},
        {"ORG units joined", "ORG:Ditta\\, Srl;Vendite;\n", {{0, "Ditta, Srl, Vendite"}}, 0},
        {"the home address preferred, the other dropped",
         "ADR;TYPE=work:;;Via A 1;X;;;\nADR;TYPE=home:;;Via B 2;Y;PR;123;\n",
         {{3, "Via B"}, {4, "2"}, {5, "123"}, {6, "Y"}, {7, "PR"}},
         1},
        {"post box, extension and country dropped as one",
         "ADR:12;Scala A;Via C;Z;;;Italia\n",
         {{3, "Via C"}, {6, "Z"}},
         1},
        {"e-mail, notes, birthday, extensions dropped; card data not",
         "EMAIL:a@b\nNOTE:x\nBDAY:2000-01-01\nX-AIM:a\nX-MOZILLA-HTML:TRUE\nUID:1\nREV:2\n"
         "PRODID:p\nitem1.X-ABLabel:casa\nX-ABUID:9\nFN:\nNOTE:\n",
         {},
         4},
        {"lines and tabs become blanks, trailing blanks go",
         "N:Ros\\nsi ;A\tB  \n",
         {{1, "Ros si"}, {2, "A B"}},
         0},
        {"a second URL dropped", "URL:a\nURL:b\n", {{12, "a"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactFields f = mapped("BEGIN:VCARD\n" + c.lines + "END:VCARD\n");
        // All thirteen fields are compared, so text that strays into a field the case does not
        // list fails it too.
        std::array<std::string, kFieldCount> expected;
        for (auto& [field, text] : c.fields) expected[static_cast<std::size_t>(field)] = text;
        EXPECT_EQ(f.values, expected);
        EXPECT_EQ(f.dropped, c.dropped);
    }
}

TEST(VcardMapping, StreetAndNumber) {
    struct Case {
        std::string component;
        std::string street, number;
    };
    // The number is taken from the end of the street, and only if it can be one: "XX Settembre"
    // has no closing number, and 10000 is too long and stays in the street. An unescaped comma
    // parts list items, so "via Roma,12 b" gives "12 b". A trailing comma says that the 5 of
    // "Strada 5," belongs to the street and the number is blank.
    for (const Case& c : std::vector<Case>{
             {"via Roma 12/a", "via Roma", "12/a"},
             {"Via Roma\\, 12", "Via Roma", "12"},
             {"Corso Italia", "Corso Italia", ""},
             {"via XX Settembre", "via XX Settembre", ""},
             {"Piazza 4 Novembre 10000", "Piazza 4 Novembre 10000", ""},  // too long a number
             {"12", "", "12"},
             {"Strada 5,", "Strada 5", ""},  // the list form of earlier writers
             {"via Roma,12 b", "via Roma", "12 b"},
             {"Via Roma 1,Scala B interno 4", "Via Roma 1 Scala B interno", "4"},
         }) {
        SCOPED_TRACE(c.component);
        ContactFields f = mapped("BEGIN:VCARD\nADR:;;" + c.component + ";;;;\nEND:VCARD\n");
        EXPECT_EQ(f.values[3], c.street);
        EXPECT_EQ(f.values[4], c.number);
    }
}

// ADR's street is one text, never a list a peer would rewrite ("Via Garibaldi 10," came
// back as "Via Garibaldi 10"); a parameter names the number where a split would differ.
TEST(VcardWriter, TheStreetIsNeverAList) {
    // A street that itself ends in a number and has none of its own, one whose number splits off
    // plainly, one with a number after a number, and one with no number at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Via Garibaldi 10", ""}, {"via Roma", "12/a"}, {"Strada 5", "7"}, {"Corso", ""}};
    for (const auto& [street, number] : cases) {
        SCOPED_TRACE(street + "|" + number);
        AddressRecord r = blankRecord();
        setField(r, field::street, street);
        setField(r, field::streetNumber, number);
        const std::string card = vcardOf(r);
        // Searching from the line end finds ADR only at the start of a line. adr then points at
        // the CR, hence the +2 to reach the name and the -2 in the length.
        const std::size_t adr = card.find("\r\nADR");
        ASSERT_NE(adr, std::string::npos);
        const std::string line = card.substr(adr + 2, card.find("\r\n", adr + 2) - adr - 2);
        // A parameter before the value may hold colons, so the value starts after the last one.
        // That works because no street or number in the cases contains a colon. Component 2 is the
        // street, after post box and extended part.
        const std::string value = line.substr(line.rfind(':') + 1);
        const std::string streetPart = splitValue(value, ';')[2];
        EXPECT_EQ(streetPart, number.empty() ? street : street + " " + number);
        EXPECT_EQ(value.find(','), std::string::npos) << line;
        // The text alone cannot say whether the 10 of "Via Garibaldi 10" is a separate number.
        // Reading the card back shows that the parameter settles it.
        const ContactFields back = fieldsOfVcard(readVcards(card)[0]);
        EXPECT_EQ(back.values[field::street], street);
        EXPECT_EQ(back.values[field::streetNumber], number);
    }
}

// Rows as text, every part of them, to compare two readings.
std::string shown(const std::vector<ContactFields>& rows) {
    std::string out;
    for (const ContactFields& row : rows) {
        for (const std::string& value : row.values) out += value + "|";
        for (const std::string& name : row.droppedNames) out += " -" + name;
        out += "\n";
    }
    return out;
}

// Read as it comes, in pieces cut anywhere (in a doubled quote, between CR and LF, in the
// header), the CSV gives the same rows and the same verdict as read whole.
TEST(CsvReader, PiecesCutAnywhereGiveTheSameRows) {
    // Between them the texts hold doubled quotes, a line break inside quotes, a bare CR as row
    // end, a blank line, a value past the last column, a quote left open at the end, ';' as
    // separator, a header that is not ours, a header with no line end, and nothing at all.
    const std::vector<std::string> texts = {
        "Cognome,altro,nome\r\nRossi,\"a \"\"b\"\", "
        "c\",Anna\r\n\r\n,,\"due\r\nrighe\"\rVerdi,,,x\n\"q",
        "cognome;nome;fax\r\n\"Ro;ssi\";Anna;06,1\r\n;;\r\nBianchi",
        "name,phone\nAnna,1\n",
        "cognome",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::vector<ContactFields> whole;
        const CsvResult verdict = readCsvContacts(text, whole);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // cut is used here as the length of every piece, not as one position, and length 1 is
            // tried as well. Zero has to be skipped because at would never advance. For the empty
            // text feedCsv is not called, so finishCsv alone must reach the verdict.
            for (std::size_t size : {cut, std::size_t{1}}) {
                if (size == 0) continue;
                CsvStream stream;
                std::vector<ContactFields> rows;
                for (std::size_t at = 0; at < text.size(); at += size)
                    feedCsv(stream, std::string_view(text).substr(at, size), rows);
                EXPECT_EQ(finishCsv(stream, rows), verdict) << size;
                // With any other verdict only the verdict is compared, not the rows gathered on
                // the way to it.
                if (verdict == CsvResult::ok) {
                    EXPECT_EQ(shown(rows), shown(whole)) << size;
                }
            }
        }
    }
}

// A text read in pieces is decoded as the whole would be: UTF-8 only when all of it is.
TEST(TextDecode, PiecesAreDecodedAsTheWhole) {
    // Valid UTF-8 with sequences of two, three and four bytes, two texts that are not UTF-8, one
    // that is valid until its last sequence breaks off, and the empty text. The fourth can be told
    // from UTF-8 only at its very end.
    const std::vector<std::string> texts = {"Citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80 end",
                                            "Citt\xE0 e \x80 pi\xF9",
                                            "a\x81"
                                            "b\xE0",
                                            "ok \xC3\xA0 then cut \xE2\x82", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Two passes over the same pieces: the kind is known only once all of them have been
        // sniffed, so none can be decoded before that. The +1 gives the empty text one round and
        // the others a piece longer than the text.
        for (std::size_t size = 1; size <= text.size() + 1; ++size) {
            TextSniff sniff;
            for (std::size_t at = 0; at < text.size(); at += size)
                sniffText(sniff, std::string_view(text).substr(at, size));
            std::string decoded;
            for (std::size_t at = 0; at < text.size(); at += size)
                decoded += decodeAs(std::string_view(text).substr(at, size), sniffedKind(sniff));
            EXPECT_EQ(decoded, decodeText(text)) << size;
        }
    }
}

TEST(CsvReader, ColumnsByLabelAnyOrderAndQuoting) {
    std::vector<ContactFields> contacts;
    // Rows end in LF and CRLF by turns, and the second entry has a line break inside quotes, which
    // must not end the row and comes back as a blank: "due righe".
    ASSERT_EQ(readCsvContacts("\xEF\xBB\xBF"
                              "Cognome,altro,Società,nome\n"
                              "Rossi,x,\"Bar \"\"Sport\"\", Roma\",Anna\r\n"
                              "\n"
                              ",,\"due\nrighe\",\n"
                              "Verdi,,,,troppo\n",
                              contacts),
              CsvResult::ok);
    // The blank line makes no entry, so three rows remain.
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].values[0], "Bar \"Sport\", Roma");
    EXPECT_EQ(contacts[0].values[1], "Rossi");
    EXPECT_EQ(contacts[0].values[2], "Anna");
    EXPECT_EQ(contacts[0].dropped, 1);  // the column named "altro"
    EXPECT_EQ(contacts[0].droppedNames, std::vector<std::string>{"altro"});
    EXPECT_EQ(contacts[1].values[0], "due righe");
    EXPECT_EQ(contacts[2].values[1], "Verdi");
    EXPECT_EQ(contacts[2].dropped, 1);  // past the last column
    // A value beyond the header has no label, so it is named by its position counted from 1:
    // "troppo" is the fifth value under four labels.
    EXPECT_EQ(contacts[2].droppedNames, std::vector<std::string>{"colonna 5"});

    contacts.clear();
    // With ';' as separator a comma is ordinary text, so "06,1" needs no quotes, while the ';'
    // inside "Anna; Maria" does. The labels are in lower case here and still match.
    ASSERT_EQ(readCsvContacts("cognome;nome;fax\r\nRossi;\"Anna; Maria\";06,1\r\n", contacts),
              CsvResult::ok);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].values[2], "Anna; Maria");
    EXPECT_EQ(contacts[0].values[11], "06,1");

    // Cleared first, so that the last check shows a refused file adds no entry, not even for its
    // row "Anna,1".
    contacts.clear();
    EXPECT_EQ(readCsvContacts("name,phone\nAnna,1\n", contacts), CsvResult::notOurs);
    EXPECT_EQ(readCsvContacts("", contacts), CsvResult::notOurs);
    EXPECT_TRUE(contacts.empty());
}

// ---- Round trip: what elentex writes, importex reads back to the same entry ----

std::vector<AddressRecord> roundTripRecords() {
    // Most records hold something the formats could misread: separators, backslashes, leading
    // blanks, or a value beginning with "tel:" that is not a URI. The record of W, S, N and so on
    // uses long values to show that folding and column limits cost nothing.
    std::vector<AddressRecord> records = {
        recordOf({"Società Rossi", "Rossi", "Mario", "via Roma", "12/a", "00100", "Roma", "RM",
                  "06 1234567", "06 7654321", "333 1111111", "06 0000000", "www.rossi.it"}),
        recordOf({"Bar Sport"}),
        recordOf({"", "", "Anna"}),
        recordOf({"", "Verdi"}),
        recordOf({"", "", "", "", "", "", "", "", "", "", "", "", "solo.sito.it"}),
        recordOf({"", "", "", "Strada 5"}),         // a street ending in a number, no number
        recordOf({"", "", "", "", "7"}),            // a number, no street
        recordOf({"", "", "", "", "Roma"}),         // a number that reads as a street, no street
        recordOf({"", "", "", "", "Il \""}),        // quotes and carets in the number's
        recordOf({"", "", "", "via Po", "^\"n^"}),  // parameter
        recordOf({"", "", "", "via Roma", "12 b"}),
        recordOf({"a,b;c\\d\"e", "  Rossi, jr.", "D'Amico; A", "", "", "", "X,Y", "", "1;2", "",
                  "tel:3", "", "x\\,y\\"}),
        recordOf({std::string(62, 'W'), std::string(29, 'S'), std::string(29, 'N'),
                  std::string(32, 'V'), "1234", std::string(12, '9'), std::string(50, 'T'), "PPPP",
                  std::string(17, '1'), std::string(17, '2'), std::string(17, '3'),
                  std::string(17, '4'), std::string(40, 'u')}),
    };
    // Every byte of the code page that the entry form can hold, in full-width fields.
    std::vector<std::string> fields(kFieldCount);
    // Runs through 0x21 to 0xFF, 223 bytes, filling each field before starting the next: the
    // first, 62 wide, takes 0x21 to 0x5E. The blank is left out because it is also the padding and
    // could not be told from it at a field's end. Fields still to come when b reaches 256 stay
    // blank.
    int b = 0x21;
    for (int f = 0; f < kFieldCount; ++f) {
        std::string text;
        while (text.size() < fieldWidth(f) && b < 256) text += static_cast<char>(b++);
        fields[static_cast<std::size_t>(f)] = text;
    }
    // These are code page bytes already, so they go straight to setField; recordOf would convert
    // them from UTF-8. The link is cleared as recordOf does, since the round trip compares whole
    // records, link slot included.
    AddressRecord every = blankRecord();
    for (int f = 0; f < kFieldCount; ++f) setField(every, f, fields[static_cast<std::size_t>(f)]);
    clearLink(every);
    records.push_back(every);
    return records;
}

// All records go into one vCard text and one CSV table, so an entry that ran into its neighbour
// would show. Cards, rows and records are then matched by index, which relies on both readers
// keeping the order, and on the size checks before the loop.
TEST(RoundTrip, VcardAndCsvGiveTheSameEntryBack) {
    std::vector<AddressRecord> records = roundTripRecords();
    std::string vcards, csv = csvHeader();
    for (const AddressRecord& r : records) {
        vcards += vcardOf(r);
        csv += csvLine(r);
    }
    std::vector<Vcard> cards = readVcards(vcards);
    std::vector<ContactFields> rows;
    ASSERT_EQ(readCsvContacts(csv, rows), CsvResult::ok);
    ASSERT_EQ(cards.size(), records.size());
    ASSERT_EQ(rows.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        ImportedEntry fromCard = entryOfContact(fieldsOfVcard(cards[i]));
        ImportedEntry fromRow = entryOfContact(rows[i]);
        // The encoded bytes are compared, so padding and link slot must match as well as the
        // visible text.
        EXPECT_EQ(bytesOf(fromCard.record), bytesOf(records[i]));
        EXPECT_EQ(bytesOf(fromRow.record), bytesOf(records[i]));
        EXPECT_TRUE(fromCard.cutFields.empty() && fromCard.noForm.empty());
        EXPECT_EQ(fromCard.dropped, 0);
        EXPECT_EQ(fromRow.dropped, 0);
    }
}

// ---- The entry and the plan ----

TEST(ImportEntry, CodePageFormsCutsAndBlanks) {
    ContactFields c;
    c.values[0] = "Città “Alta” — €";
    c.values[1] = "Wang 小明";
    c.values[5] = "1234567890123456";  // the post code holds 12
    c.dropped = 2;
    ImportedEntry e = entryOfContact(c);
    // à has a place in the code page, 0x85. Curly quotes, the long dash and € have none and become
    // a plain quote, '-' and "EUR", which makes 18 characters, padded to the field's 62.
    EXPECT_EQ(std::string(fieldText(e.record, 0)),
              "Citt\x85 \"Alta\" - EUR" + std::string(62 - 18, ' '));
    // A character with no form leaves nothing behind, not even a substitute mark: "Wang " and 24
    // blanks make the 29 of the field. The lost characters are reported in noForm with their
    // field, while cutFields lists only fields that were too long.
    EXPECT_EQ(std::string(fieldText(e.record, 1)), "Wang " + std::string(24, ' '));
    EXPECT_EQ(std::string(fieldText(e.record, 5)), "123456789012");
    EXPECT_EQ(e.cutFields, std::vector<int>{5});
    EXPECT_EQ(e.noForm, (std::vector<std::pair<int, char32_t>>{{1, U'小'}, {1, U'明'}}));
    EXPECT_EQ(e.dropped, 2);
    EXPECT_FALSE(e.blank);
    EXPECT_TRUE(entryOfContact(ContactFields{}).blank);
    // Blank is judged on what is left after conversion: the contact has text, but none of it can
    // be stored.
    ContactFields onlyUnknown;
    onlyUnknown.values[1] = "☃";
    EXPECT_TRUE(entryOfContact(onlyUnknown).blank);
}

TEST(ImportPlan, PresentFullBlankAndTheMergedOrder) {
    auto entryNamed = [](const std::string& surname) {
        ContactFields c;
        c.values[1] = surname;
        return entryOfContact(c);
    };
    std::vector<AddressRecord> disk = {recordOf({"", "Bruni"}), recordOf({"", "Dini"})};
    // The second Carli is present because of the first, though neither is on disk: entries are
    // checked against earlier ones of the same import too. BRUNI is added beside Bruni, so being
    // present takes an exact match of case, even though the sort ignores case.
    std::vector<ImportedEntry> entries = {entryNamed("Carli"), entryNamed("Bruni"),
                                          entryNamed("Carli"), entryOfContact(ContactFields{}),
                                          entryNamed("Abati"), entryNamed("BRUNI")};
    ImportPlan plan = planImport(disk, entries);
    EXPECT_EQ(plan.fates, (std::vector<Fate>{Fate::added, Fate::present, Fate::present, Fate::blank,
                                             Fate::added, Fate::added}));
    EXPECT_EQ(plan.added, 3);
    EXPECT_EQ(plan.present, 2);
    std::vector<std::string> order;
    // Fields come padded to full width, so five characters are enough to tell the names apart;
    // "Dini " keeps one blank of that padding.
    for (const AddressRecord& r : plan.book)
        order.push_back(std::string(fieldText(r, 1)).substr(0, 5));
    // Sorted with a..z folded; the disk's entry ahead of its equal.
    EXPECT_EQ(order, (std::vector<std::string>{"Abati", "Bruni", "BRUNI", "Carli", "Dini "}));

    // A book holds 255 entries, so 254 leave room for one. Uno takes it and Due finds the book
    // full, yet the second Uno is present, not full: the search for an equal entry comes before
    // the check for room. The 254 equal entries already on disk are all kept.
    std::vector<AddressRecord> full(254, recordOf({"", "Pieno"}));
    plan = planImport(full, {entryNamed("Uno"), entryNamed("Due"), entryNamed("Uno")});
    EXPECT_EQ(plan.fates, (std::vector<Fate>{Fate::added, Fate::full, Fate::present}));
    EXPECT_EQ(plan.book.size(), 255u);
}

}  // namespace
