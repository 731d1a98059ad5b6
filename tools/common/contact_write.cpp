#include "tools/common/contact_write.h"

#include <array>
#include <string_view>

#include "store/book/address_record.h"
#include "store/book/entry_identity.h"
#include "tools/common/contact_text.h"
#include "tools/common/field_index.h"

namespace {

constexpr std::size_t kFoldOctets = 75;

// A text value: backslash, comma and semicolon escaped (RFC 6350 3.4).
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') out += '\\';
        out += c;
    }
    return out;
}

std::string backslashEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One content line folded at 75 octets, never inside a UTF-8 sequence; each following
// piece begins with a blank, which counts in its 75.
void appendLine(std::string& out, std::string_view line) {
    std::size_t limit = kFoldOctets;
    while (line.size() > limit) {
        // line[cut] is the first byte of the next piece, so the cut moves back until that byte
        // starts a character. With a two-byte character at 74 and 75, the piece ends after 74
        // bytes.
        std::size_t cut = limit;
        while (cut > 0 && isContinuation(line[cut])) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        // The blank after the CR LF takes one octet: 160 ASCII bytes go out as 75, 74 and 11.
        limit = kFoldOctets - 1;
    }
    out.append(line);
    out += "\r\n";
}

std::string joined(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    return std::string(a) + " " + std::string(b);
}

// The street with its number as one text, and the parameter that says where the number
// begins when a reader would not split the text back into the two fields ("" for none).
struct StreetValue {
    std::string text, parameter;
};
StreetValue streetValue(const std::string& street, const std::string& number) {
    std::string text = joined(street, number);
    return {escaped(text), streetNumberParameter(street, number)};
}

// Whether a website begins with a URI scheme ("https:", "mailto:"). A dot before the first
// colon makes it a host with a port ("www.rossi.it:8080"), not a scheme.
bool hasScheme(std::string_view text) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !letter(text[0])) return false;
    for (char c : text.substr(1)) {
        if (c == ':') return true;
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-') return false;
    }
    return false;
}

// The name a reader lists the entry by, never empty where any field holds text: the
// person, else the company, else the first field that holds anything.
std::string displayName(const std::array<std::string, kFieldCount>& f) {
    std::string name = joined(f[field::firstName], f[field::surname]);
    if (name.empty()) name = f[field::company];
    for (const std::string& text : f)
        if (name.empty()) name = text;
    return name;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    // Inner quotes are doubled: Rossi "Gino" becomes "Rossi ""Gino""".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string streetNumberParameter(const std::string& street, const std::string& number) {
    StreetParts parts = splitStreet(joined(street, number));
    if (parts.street == street && parts.number == number) return "";
    // A quote, a line end or a caret in a parameter value is written with a caret.
    std::string value;
    for (char c : number) {
        if (c == '"')
            value += "^'";
        else if (c == '\n')
            value += "^n";
        else if (c == '^')
            value += "^^";
        else
            value += c;
    }
    return ";" + std::string(kStreetNumberName) + "=\"" + value + "\"";
}

std::string vcardOf(const AddressRecord& r) {
    std::array<std::string, kFieldCount> f;
    for (int i = 0; i < kFieldCount; ++i) f[static_cast<std::size_t>(i)] = fieldUtf8(r, i);
    auto at = [&f](int i) -> const std::string& { return f[static_cast<std::size_t>(i)]; };

    std::string out;
    appendLine(out, "BEGIN:VCARD");
    appendLine(out, "VERSION:4.0");
    appendLine(out, "UID:" + entryUid(r));
    appendLine(out, "FN:" + escaped(displayName(f)));
    if (!at(field::surname).empty() || !at(field::firstName).empty())
        appendLine(
            out, "N:" + escaped(at(field::surname)) + ";" + escaped(at(field::firstName)) + ";;;");
    if (!at(field::company).empty()) appendLine(out, "ORG:" + escaped(at(field::company)));
    const StreetValue streetText = streetValue(at(field::street), at(field::streetNumber));
    const std::string& street = streetText.text;
    // A firm's entry (no person's name) has the firm's address.
    const bool person = !at(field::surname).empty() || !at(field::firstName).empty();
    const char* place = !person && !at(field::company).empty() ? "work" : "home";
    if (!street.empty() || !at(field::town).empty() || !at(field::province).empty() ||
        !at(field::postCode).empty())
        appendLine(out, std::string("ADR;TYPE=") + place + streetText.parameter + ":;;" + street +
                            ";" + escaped(at(field::town)) + ";" + escaped(at(field::province)) +
                            ";" + escaped(at(field::postCode)) + ";");
    constexpr std::array<std::pair<int, const char*>, 4> kPhones = {{{field::phoneHome, "home"},
                                                                     {field::phoneOffice, "work"},
                                                                     {field::mobile, "cell"},
                                                                     {field::fax, "fax"}}};
    for (auto [index, type] : kPhones)
        if (!at(index).empty())
            appendLine(out, std::string("TEL;TYPE=") + type + ":" + escaped(at(index)));
    // A URI value is not escaped (RFC 6350), but a backslash is, so that readers that
    // unescape every value read the same address. A site typed without a scheme gets
    // "http://", and a parameter that says so, for the way back.
    const std::string& site = at(field::website);
    if (hasScheme(site))
        appendLine(out, "URL:" + backslashEscaped(site));
    else if (!site.empty())
        appendLine(out, "URL;" + std::string(kSchemeAddedName) + "=" +
                            std::string(kSchemeAddedValue) + ":http://" + backslashEscaped(site));
    appendLine(out, "END:VCARD");
    return out;
}

std::string csvHeader() {
    std::string out;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i) out += ',';
        out += csvField(labelUtf8(i));
    }
    return out + "\r\n";
}

std::string csvLine(const AddressRecord& r) {
    std::string out;
    for (int i = 0; i < kFieldCount; ++i) {
        // A blank field still gets its comma, which keeps the columns under those of csvHeader.
        if (i) out += ',';
        out += csvField(fieldUtf8(r, i));
    }
    return out + "\r\n";
}
