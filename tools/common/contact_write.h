// An entry for other programs: one vCard 4.0 (RFC 6350) or one CSV line (RFC 4180), both
// UTF-8 with CR LF line ends; blank fields left out, trailing blanks cut.
#pragma once

#include <string>

struct AddressRecord;

// BEGIN:VCARD ... END:VCARD, lines folded at 75 octets, values escaped. FN is the name,
// or the company for an entry without one.
std::string vcardOf(const AddressRecord& record);

// The header line naming the thirteen fields with the entry form's labels.
std::string csvHeader();
// The entry's thirteen fields, each quoted where it holds a comma, a quote or a line end.
std::string csvLine(const AddressRecord& record);
