// The entry's fields as other programs read them: UTF-8 text without the blank padding.
#pragma once

#include <string>
#include <string_view>

struct AddressRecord;

// A field as UTF-8: trailing blanks cut, every byte as the glyph it shows on the screen.
std::string fieldUtf8(const AddressRecord& record, int field);
// A label of the entry form (CP437 in the record's table) as UTF-8.
std::string labelUtf8(int field);
// The text without its trailing blanks.
std::string_view trimEnd(std::string_view text);

struct StreetParts {
    std::string street, number;
};
// "via Roma 12/a" or "Via Roma, 12": a last word with a digit that fits the number field is
// the number (UTF-8 in, UTF-8 out).
StreetParts splitStreet(std::string_view streetWithNumber);
// Characters of UTF-8 text.
std::size_t utf8Length(std::string_view text);
