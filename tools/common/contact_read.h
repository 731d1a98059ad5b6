// Contacts of other programs mapped onto the thirteen fields of an entry.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"

struct Vcard;

struct ContactFields {
    std::array<std::string, kFieldCount> values;  // UTF-8, in field order
    int dropped = 0;                              // values that have no field here
    std::vector<std::string> droppedNames;        // what each of them was, in source order
    std::string uid;                              // the card's UID, when it has one
    // For a card: the property (its index in the card) each field's value came from, -1
    // for none, so that a writer can change that property alone.
    std::array<int, kFieldCount> source = [] {
        std::array<int, kFieldCount> none{};
        none.fill(-1);
        return none;
    }();
};

// One card: N (surname; given and additional names), else FN; ORG; the home ADR, else
// the first (street with number, town, region as province, post code); TEL by type, a
// second of a type in a free phone field; the first URL. E-mail, further addresses and
// other properties that carry data are counted as dropped, named by their property (the
// part of N, ADR or TEL that found no field by N, ADR or TEL).
ContactFields fieldsOfVcard(const Vcard& card);

enum class CsvResult { ok, notOurs };
// The CSV that elentex writes: a header naming fields by the entry form's labels (any
// order, any case); columns of other names are counted as dropped (named by their header,
// or "colonna N" past the last), blank lines skipped.
// Semicolons separate the fields when the header has them and no comma.
CsvResult readCsvContacts(std::string_view bytes, std::vector<ContactFields>& contacts);

// The same CSV read as it comes, in pieces cut anywhere (UTF-8, as readCsvContacts decodes
// the file): each row is handed on (appended to done) once its line ends.
struct CsvStream {
    std::string first;  // the text while the header's line has not ended
    bool started = false;
    char separator = ',';
    bool headerRead = false, ours = false;
    std::vector<std::string> header;
    std::vector<int> columns;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    bool quoteEnded = false;  // a quote in quotes ended the last piece: another is a quote
    bool afterCr = false;     // a CR ended the last piece: an LF next is the same line end
};
void feedCsv(CsvStream& stream, std::string_view text, std::vector<ContactFields>& done);
CsvResult finishCsv(CsvStream& stream, std::vector<ContactFields>& done);

// The components of a structured vCard value at its unescaped ';', still escaped.
std::vector<std::string_view> rawComponents(std::string_view value);
