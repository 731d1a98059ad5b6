#include "tools/common/contact_text.h"

#include "addressbook/address_record.h"
#include "platform/cp437.h"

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
