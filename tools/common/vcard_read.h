// Reads vCard 2.1, 3.0 and 4.0 (RFC 2425/2426, RFC 6350 and the older versit text):
// line folding, quoted-printable, CHARSET, groups, bare 2.1 parameters, quoted parameter
// values, several cards per file, a byte-order mark or UTF-16. Values come out as UTF-8,
// still escaped: how a value splits into components depends on the property.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VcardParam {
    std::string name;   // upper case; a bare 2.1 parameter is TYPE, or ENCODING for an encoding
    std::string value;  // without its quotes
};

struct VcardProperty {
    std::string group;  // before the ".", as written
    std::string name;   // upper case
    std::vector<VcardParam> params;
    std::string value;  // UTF-8; empty for inline binary data
    bool binary = false;
    std::string raw;  // the content line as it stood, unfolded (for a writer that keeps it)
};

struct Vcard {
    std::string version;
    std::vector<VcardProperty> properties;
};

// Whether the text begins (after blank lines and a byte-order mark) with BEGIN:VCARD.
bool looksLikeVcard(std::string_view bytes);
// Every card in file order; text outside the cards is skipped, a card inside a card
// (a 2.1 AGENT) is kept as one property of its own, a card that the file cuts off counts.
std::vector<Vcard> readVcards(std::string_view bytes);

// The same cards read as the text comes, in pieces cut anywhere: each card is handed on
// (appended to done) once its END:VCARD is read, so only the card being read is held.
// The text is as readVcards has it after the file's byte-order mark or UTF-16.
struct VcardStream {
    Vcard card;
    int depth = 0;         // 1 inside a card, more inside a card within it
    std::string logical;   // the content line being unfolded
    bool have = false;     // whether logical holds a line yet
    std::string partial;   // a physical line the last piece cut
    bool afterCr = false;  // the last piece ended in CR: an LF next is the same line end
};
void feedVcards(VcardStream& stream, std::string_view text, std::vector<Vcard>& done);
// The end of the text: the last line, and a card the text cut off.
void finishVcards(VcardStream& stream, std::vector<Vcard>& done);

// Whether a TYPE parameter (comma lists and repeats included) names the type, any case.
bool hasType(const VcardProperty& property, std::string_view type);
// The components of a structured value split at unescaped separators (';' or ','), each
// unescaped: \n and \N are a line end, \\ \, \; \: the character.
std::vector<std::string> splitValue(std::string_view value, char separator);
std::string unescapeValue(std::string_view value);
