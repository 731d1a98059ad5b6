/*
 * Reads a single vCard into an address-book record and lays changed fields back into the card.
 * Both directions share the same parser and field mapping. An update walks the card's properties
 * in order and passes each on raw, rebuilds it or drops it, guided by fields.source, which holds
 * for each field the index of the property it came from, or a negative number. Changed fields
 * without a property then get new lines, and the whole is folded into the output.
 */
#include "tools/sincrex/card_item.h"

#include <array>
#include <ctime>
#include <vector>

#include "tools/common/contact_read.h"
#include "tools/common/contact_text.h"
#include "tools/common/contact_write.h"
#include "tools/common/field_index.h"
#include "tools/common/vcard_read.h"
#include "tools/importex/import_entry.h"

namespace {

// Puts a backslash before the characters that have a meaning inside a value: A,B;C becomes
// A\,B\;C.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') out += '\\';
        out += c;
    }
    return out;
}

// Tests for the bit pattern 10xxxxxx. Of the two bytes C3 A8 only the second matches, so a cut may
// fall before C3 but not between them.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
void appendLine(std::string& out, std::string_view line) {
    std::size_t limit = 75;
    while (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && isContinuation(line[cut])) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        // The space that opens a continuation line takes one of its 75 octets. A line of 160 ASCII
        // characters is written as pieces of 75, 74 and 11.
        limit = 74;
    }
    out.append(line);
    out += "\r\n";
}

// The components of a value at unescaped ';', still escaped, as texts to change.
std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts;
    for (std::string_view part : rawComponents(value)) parts.emplace_back(part);
    return parts;
}

// Expects parts that are already escaped. Empty ones keep their place, since position gives a
// component its meaning: A, nothing, B gives A;;B.
std::string joinedComponents(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
    return out;
}

// The property's name and parameters for a new UTF-8 value: its encoding and character
// set no longer apply.
std::string headOf(const VcardProperty& p) {
    std::string head = p.group.empty() ? p.name : p.group + "." + p.name;
    // The street number parameter is left out too, because updateCard appends a fresh one when it
    // rebuilds an address.
    for (const VcardParam& param : p.params) {
        if (param.name == "ENCODING" || param.name == "CHARSET" || param.name == kStreetNumberName)
            continue;
        // A colon, semicolon or comma would end the parameter's value early, so such a value goes
        // in quotes.
        const bool quote = param.value.find_first_of(":;,") != std::string::npos;
        head += ";" + param.name + "=" + (quote ? "\"" + param.value + "\"" : param.value);
    }
    return head;
}

std::string joinedName(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

// Trailing padding is trimmed on both sides, so it does not count as a change.
bool fieldChanged(const AddressRecord& a, const AddressRecord& b, int f) {
    return trimEnd(fieldText(a, f)) != trimEnd(fieldText(b, f));
}

}  // namespace

int readCardEntry(std::string_view bytes, CardEntry& entry) {
    std::vector<Vcard> cards = readVcards(bytes);
    if (cards.size() != 1) return -1;
    const ContactFields fields = fieldsOfVcard(cards[0]);
    const ImportedEntry imported = entryOfContact(fields);
    entry.record = imported.record;
    entry.uid = fields.uid;
    entry.blank = imported.blank;
    return 0;
}

int updateCard(std::string_view bytes, const AddressRecord& before, const AddressRecord& now,
               std::string& out) {
    std::vector<Vcard> cards = readVcards(bytes);
    if (cards.size() != 1) return -1;
    const Vcard& card = cards[0];
    const ContactFields fields = fieldsOfVcard(card);
    std::array<std::string, kFieldCount> v;
    for (int f = 0; f < kFieldCount; ++f) v[static_cast<std::size_t>(f)] = fieldUtf8(now, f);
    auto changed = [&](int f) { return fieldChanged(before, now, f); };
    const bool nameChanged = changed(field::surname) || changed(field::firstName);
    bool addressChanged = false;
    for (int f :
         {field::street, field::streetNumber, field::postCode, field::town, field::province})
        addressChanged = addressChanged || changed(f);
    // The card has one component for street and number: "Via Roma" and "12" become "Via Roma 12".
    // The parameter added to the ADR line is built from the two apart.
    const std::string street = joinedName(v[field::street], v[field::streetNumber]);
    const bool anyAddress = !street.empty() || !v[field::town].empty() ||
                            !v[field::province].empty() || !v[field::postCode].empty();

    // What replaces each property of the card: its raw line, a new line, or nothing.
    std::vector<std::string> lines;
    // Marks the changed fields that a property has taken up, so that no second line is added for
    // them afterwards.
    std::vector<bool> done(kFieldCount, false);
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        const VcardProperty& p = card.properties[i];
        // The position in card.properties is what fields.source refers to, so the list must be
        // walked unfiltered and in its own order.
        const int index = static_cast<int>(i);
        if (p.name == "AGENT" && p.raw.empty()) continue;  // a card within: not kept
        if (p.name == "REV") continue;                     // written anew below
        std::string line = p.raw;
        // Keeps the display name in step with N. When FN is itself the source of the surname, the
        // field loop below rewrites it instead.
        if (p.name == "FN" && nameChanged && fields.source[field::surname] != index) {
            std::string name = joinedName(v[field::firstName], v[field::surname]);
            if (name.empty()) name = v[field::company];
            line = headOf(p) + ":" + escaped(name);
        }
        // Several fields can come from one property. Each pass rebuilds the whole line from
        // p.value and v, so a surname and a first name changed together give the same N line
        // twice, not two partial ones.
        for (int f = 0; f < kFieldCount; ++f) {
            if (fields.source[static_cast<std::size_t>(f)] != index || !changed(f)) continue;
            done[static_cast<std::size_t>(f)] = true;
            if (p.name == "N") {
                std::vector<std::string> parts = components(p.value);
                // N has five components. A shorter value is padded so the indexes below exist, and
                // a longer one keeps its extra parts.
                parts.resize(std::max<std::size_t>(parts.size(), 5));
                parts[0] = escaped(v[field::surname]);
                parts[1] = escaped(v[field::firstName]);
                parts[2].clear();  // the additional names are part of the first name here
                line = headOf(p) + ":" + joinedComponents(parts);
            } else if (p.name == "FN") {
                line =
                    v[field::surname].empty() ? "" : headOf(p) + ":" + escaped(v[field::surname]);
            } else if (p.name == "ADR") {
                // No address field has a value any more, so the property is dropped as a whole.
                if (!anyAddress) {
                    line.clear();
                    continue;
                }
                std::vector<std::string> parts = components(p.value);
                // ADR has seven components. Only 2 to 5 are replaced; the post office box, the
                // extended address and the country stay as the card had them.
                parts.resize(std::max<std::size_t>(parts.size(), 7));
                parts[2] = escaped(street);
                parts[3] = escaped(v[field::town]);
                parts[4] = escaped(v[field::province]);
                parts[5] = escaped(v[field::postCode]);
                line = headOf(p) + streetNumberParameter(v[field::street], v[field::streetNumber]) +
                       ":" + joinedComponents(parts);
            } else if (p.name == "ORG") {
                line =
                    v[field::company].empty() ? "" : headOf(p) + ":" + escaped(v[field::company]);
            } else {  // TEL, URL: a text or URI value, not escaped beyond the backslash
                std::string value = v[static_cast<std::size_t>(f)];
                line = value.empty() ? "" : headOf(p) + ":" + value;
            }
        }
        // An empty line is how the branches above say that the property goes.
        if (!line.empty()) lines.push_back(line);
    }
    // Fields that changed and came from no property get one of their own.
    auto missing = [&](int f) {
        // A field that was emptied gets no line, and neither does one that has a property.
        return changed(f) && !done[static_cast<std::size_t>(f)] &&
               fields.source[static_cast<std::size_t>(f)] < 0 &&
               !v[static_cast<std::size_t>(f)].empty();
    };
    if (missing(field::surname) || missing(field::firstName))
        if (fields.source[field::surname] < 0 && fields.source[field::firstName] < 0)
            lines.push_back("N:" + escaped(v[field::surname]) + ";" + escaped(v[field::firstName]) +
                            ";;;");
    if (missing(field::company)) lines.push_back("ORG:" + escaped(v[field::company]));
    // Stays true only when none of the five fields came from a property; a single source among
    // them keeps a second ADR off the card.
    bool newAddress = anyAddress && addressChanged;
    for (int f :
         {field::street, field::streetNumber, field::postCode, field::town, field::province})
        newAddress = newAddress && fields.source[static_cast<std::size_t>(f)] < 0;
    if (newAddress)
        lines.push_back("ADR;TYPE=home" +
                        streetNumberParameter(v[field::street], v[field::streetNumber]) + ":;;" +
                        escaped(street) + ";" + escaped(v[field::town]) + ";" +
                        escaped(v[field::province]) + ";" + escaped(v[field::postCode]) + ";");
    constexpr std::array<std::pair<int, const char*>, 4> kPhones = {{{field::phoneHome, "home"},
                                                                     {field::phoneOffice, "work"},
                                                                     {field::mobile, "cell"},
                                                                     {field::fax, "fax"}}};
    for (auto [f, type] : kPhones)
        if (missing(f))
            lines.push_back(std::string("TEL;TYPE=") + type + ":" + v[static_cast<std::size_t>(f)]);
    if (missing(field::website)) lines.push_back("URL:" + v[field::website]);

    char rev[32];
    // The Z at the end of the pattern means UTC, hence gmtime_r and not local time.
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::strftime(rev, sizeof rev, "REV:%Y%m%dT%H%M%SZ", &utc);
    lines.push_back(rev);

    // The output is first touched here, so a call that returns -1 leaves it as it was.
    out.clear();
    appendLine(out, "BEGIN:VCARD");
    // The card keeps its own version, because the lines passed on raw were written for it.
    appendLine(out, "VERSION:" + (card.version.empty() ? std::string("3.0") : card.version));
    for (const std::string& line : lines) appendLine(out, line);
    appendLine(out, "END:VCARD");
    return 0;
}
