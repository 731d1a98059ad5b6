/*
 * Turns the CP437 fields and labels of an entry into UTF-8 text and cuts a street line into street
 * and number, counting width in characters.
 */
#include "tools/common/contact_text.h"

#include <algorithm>

#include "platform/cp437.h"
#include "store/book/address_record.h"
#include "tools/common/field_index.h"

std::string_view trimEnd(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string fieldUtf8(const AddressRecord& record, int field) {
    std::string out;
    // Glyphs, not toUtf8: a control byte in a field must not become a line end.
    for (char c : trimEnd(fieldText(record, field)))
        cp437::appendUtf8(out, cp437::kToUnicode[static_cast<unsigned char>(c)]);
    return out;
}

std::string labelUtf8(int field) {
    return cp437::toUtf8(kFields[static_cast<std::size_t>(field)].label);
}

std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

StreetParts splitStreet(std::string_view text) {
    std::size_t space = text.rfind(' ');
    std::string_view word = space == std::string_view::npos ? text : text.substr(space + 1);
    bool digit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The width is checked in characters, as "è" takes two bytes in UTF-8. A text ending in a
    // blank has an empty last word, so it stays whole as the street.
    if (!digit || utf8Length(word) > fieldWidth(field::streetNumber))
        return {std::string(text), ""};
    // "Via Roma, 12" leaves "Via Roma," here, and the loop drops the comma. A lone "12" gives an
    // empty street and the number "12".
    std::string street(space == std::string_view::npos ? std::string_view{}
                                                       : text.substr(0, space));
    while (!street.empty() && (street.back() == ' ' || street.back() == ',')) street.pop_back();
    return {street, std::string(word)};
}
