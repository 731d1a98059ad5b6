#include "tools/elentex/record_text.h"

#include "store/book/address_record.h"

std::string recordBlock(const AddressRecord& r) {
    using namespace field;
    // Each field as stored, up to its zero byte (or its width when it has none), so an
    // entry written by velmora keeps its trailing blanks.
    auto f = [&r](int which) { return std::string(fieldText(r, which)); };
    std::string out;
    out += f(company) + "\n";
    out += f(surname) + f(firstName) + "\n";
    out += f(street) + "n." + f(streetNumber) + "\n";
    out += f(postCode) + f(town) + f(province) + "\n\n";
    out += "telefono casa   :" + f(phoneHome) + "\n";
    out += "telefono ufficio:" + f(phoneOffice) + "\n";
    out += "cellulare       :" + f(mobile) + "\n";
    out += "fax             :" + f(fax) + "\n";
    out += "sito internet   :" + f(website) + "\n\n";
    out += std::string(66, '-') + "\n";
    return out;
}

std::string dosText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
