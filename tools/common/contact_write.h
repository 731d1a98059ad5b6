// An entry for other programs: one vCard 4.0 (RFC 6350) or one CSV line (RFC 4180), both
// UTF-8 with CR LF line ends; blank fields left out, trailing blanks cut.
#pragma once

#include <string>
#include <string_view>

struct AddressRecord;

// BEGIN:VCARD ... END:VCARD, lines folded at 75 octets, values escaped. UID is the
// entry's identity (give the book its identities first); FN is the name, else the
// company, else the first field that holds text; an entry with a company and no name has
// a work address. A website without a scheme is written as "http://" and the site, with
// this parameter, so that reading the card back gives the field as it was typed.
inline constexpr std::string_view kSchemeAddedName = "X-VELMORA-SCHEME";
inline constexpr std::string_view kSchemeAddedValue = "added";
// An address's street is one text, never a list (peers rewrite a list's empty items away);
// where a reader would split it otherwise, this parameter names the number it ends in.
inline constexpr std::string_view kStreetNumberName = "X-VELMORA-NUMBER";
// That parameter, with its ";", for a street and number ("" where none is needed).
std::string streetNumberParameter(const std::string& street, const std::string& number);
std::string vcardOf(const AddressRecord& record);

// The header line naming the thirteen fields with the entry form's labels.
std::string csvHeader();
// The entry's thirteen fields, each quoted where it holds a comma, a quote or a line end.
std::string csvLine(const AddressRecord& record);
