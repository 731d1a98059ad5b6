#include "tools/common/contact_read.h"

#include <algorithm>

#include "tools/common/contact_text.h"
#include "tools/common/contact_write.h"
#include "tools/common/field_index.h"
#include "tools/common/text_decode.h"
#include "tools/common/tool_options.h"
#include "tools/common/vcard_read.h"

namespace {

// A value with no field: counted, and named for the report.
void drop(ContactFields& contact, std::string name) {
    ++contact.dropped;
    contact.droppedNames.push_back(std::move(name));
}

// One line of text: line ends and tabs become blanks, trailing blanks go.
std::string cleaned(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The cast keeps UTF-8 bytes from 0x80 up out of the test: as a signed char they would be
    // negative and turn into blanks.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A component that may be a comma list, as one text.
std::string listText(std::string_view raw) {
    std::string out;
    for (const std::string& item : splitValue(raw, ',')) {
        std::string text = cleaned(item);
        if (text.empty()) continue;
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

// Values may leave out trailing components, so a missing one reads as empty.
std::string component(const std::vector<std::string_view>& parts, std::size_t i) {
    return i < parts.size() ? listText(parts[i]) : std::string();
}

// The street component: one text split at its number ("via Roma 12/a"), at the number a
// writer named in a parameter, or the list "street,number" of earlier writers.
void takeStreet(std::string_view raw, const VcardProperty& adr, std::string& street,
                std::string& number) {
    for (const VcardParam& param : adr.params) {
        if (param.name != kStreetNumberName) continue;
        std::string text = listText(raw);
        number = cleaned(param.value);
        if (!number.empty() && text.size() >= number.size() &&
            text.compare(text.size() - number.size(), number.size(), number) == 0) {
            text.resize(text.size() - number.size());
            street = cleaned(text);
        } else {
            street = text;
        }
        return;
    }
    std::vector<std::string> items = splitValue(raw, ',');
    if (items.size() == 2 && utf8Length(cleaned(items[1])) <= fieldWidth(field::streetNumber)) {
        street = cleaned(items[0]);
        number = cleaned(items[1]);
        return;
    }
    StreetParts parts = splitStreet(listText(raw));
    street = parts.street;
    number = parts.number;
}

// An address written as text (LABEL, or ADR's LABEL parameter): the first line the street
// with its number, the next "post code, town, province" ("00100 Roma RM", "Roma (RM)").
void takeLabel(const std::string& label, std::array<std::string, kFieldCount>& v) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= label.size()) {
        std::size_t end = label.find('\n', from);
        if (end == std::string::npos) end = label.size();
        std::string line = cleaned(label.substr(from, end - from));
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty()) lines.push_back(line);
        from = end + 1;
    }
    if (lines.empty()) return;
    if (v[field::street].empty() && v[field::streetNumber].empty()) {
        StreetParts parts = splitStreet(lines[0]);
        v[field::street] = parts.street;
        v[field::streetNumber] = parts.number;
    }
    if (lines.size() < 2 || !v[field::town].empty()) return;
    std::string place = lines[1];
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t space = place.find(' ');
    if (space != std::string::npos && digit(place[0]) && v[field::postCode].empty()) {
        v[field::postCode] = place.substr(0, space);
        place.erase(0, space + 1);
    }
    std::size_t last = place.rfind(' ');
    std::string tail = last == std::string::npos ? "" : place.substr(last + 1);
    if (tail.size() == 4 && tail.front() == '(' && tail.back() == ')') tail = tail.substr(1, 2);
    const bool province =
        tail.size() == 2 && tail[0] >= 'A' && tail[0] <= 'Z' && tail[1] >= 'A' && tail[1] <= 'Z';
    if (province && v[field::province].empty()) {
        v[field::province] = tail;
        place.resize(last);
    }
    v[field::town] = cleaned(place);
}

// A phone number that fits its field: as written, else without its blanks and punctuation
// (digits and a leading '+' stay); "" when even that does not fit, never a number cut short.
std::string fittedNumber(const std::string& number, std::size_t width) {
    if (utf8Length(number) <= width) return number;
    std::string compact;
    for (char c : number)
        if ((c >= '0' && c <= '9') || (c == '+' && compact.empty()) || (c >= 'A' && c <= 'Z') ||
            (c >= 'a' && c <= 'z') || c == '*' || c == '#')
            compact += c;
    return utf8Length(compact) <= width ? compact : std::string();
}

// Properties that describe the card rather than the contact: nothing is lost without them.
bool carriesNoData(const VcardProperty& p, std::string_view value) {
    for (std::string_view n : {"PRODID", "REV", "UID", "KIND", "PROFILE", "NAME", "SOURCE",
                               "CLIENTPIDMAP", "SORT-STRING", "LABEL", "FN"})
        if (p.name == n) return true;
    // The caller passes the cleaned value, so blanks alone count as empty; a binary property goes
    // on to the later tests even then.
    if (value.empty() && !p.binary) return true;
    bool extension = p.name.rfind("X-", 0) == 0;
    if (extension && (equalsNoCase(value, "TRUE") || equalsNoCase(value, "FALSE"))) return true;
    auto endsWith = [&p](std::string_view tail) {
        return p.name.size() >= tail.size() && p.name.substr(p.name.size() - tail.size()) == tail;
    };
    // A label of a grouped property, or another program's own key for the card.
    return extension && ((!p.group.empty() && endsWith("LABEL")) || endsWith("UID"));
}

// The first four values index kPhoneFields, so the two orders must agree. slotAny has no entry
// there and must be replaced before indexing.
enum PhoneSlot { slotHome, slotOffice, slotMobile, slotFax, slotAny };

PhoneSlot phoneSlot(const VcardProperty& p) {
    // A number often has several types, and the order of the tests decides: work with fax is a
    // fax, home with cell is a mobile.
    if (hasType(p, "fax")) return slotFax;
    if (hasType(p, "cell") || hasType(p, "mobile")) return slotMobile;
    if (hasType(p, "work")) return slotOffice;
    if (hasType(p, "home")) return slotHome;
    return slotAny;
}

constexpr int kPhoneFields[4] = {field::phoneHome, field::phoneOffice, field::mobile, field::fax};

// The number of a TEL: text, or a "tel:" URI when the value says it is one.
std::string phoneNumber(const VcardProperty& p) {
    std::string text = cleaned(unescapeValue(p.value));
    bool uri = false;
    for (const VcardParam& param : p.params)
        uri = uri || (param.name == "VALUE" && equalsNoCase(param.value, "uri"));
    if (uri && text.size() >= 4 && equalsNoCase(std::string_view(text).substr(0, 4), "tel:"))
        text.erase(0, 4);
    return text;
}

}  // namespace

// The components of a structured value at unescaped ';', still escaped.
std::vector<std::string_view> rawComponents(std::string_view value) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    // Runs one step past the end so that the last component is stored too; an empty value gives
    // one empty component. "Rossi\;Bianchi;Anna" gives "Rossi\;Bianchi" and "Anna". The parts are
    // views into value, which must outlive them.
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i + 1 < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(value.substr(from, i - from));
            from = i + 1;
        }
    }
    return parts;
}

ContactFields fieldsOfVcard(const Vcard& card) {
    ContactFields out;
    auto& v = out.values;
    const VcardProperty *n = nullptr, *fn = nullptr, *org = nullptr, *adr = nullptr, *url = nullptr,
                        *label = nullptr;
    std::vector<std::pair<PhoneSlot, std::string>> phones;
    std::vector<int> phoneSources;
    auto indexOf = [&card](const VcardProperty* p) {
        return p ? static_cast<int>(p - card.properties.data()) : -1;
    };
    for (const VcardProperty& p : card.properties) {
        std::string_view value = p.value;
        if (p.name == "N" && !n) {
            n = &p;
        } else if (p.name == "FN" && !fn) {
            fn = &p;
        } else if (p.name == "ORG" && !org) {
            org = &p;
        } else if (p.name == "ADR" && (!adr || (hasType(p, "home") && !hasType(*adr, "home")))) {
            if (adr) drop(out, "ADR");  // the address it replaces
            adr = &p;
        } else if (p.name == "URL" && !url) {
            url = &p;
        } else if (p.name == "LABEL" && !label) {
            label = &p;
        } else if (p.name == "UID" && out.uid.empty()) {
            out.uid = cleaned(unescapeValue(p.value));
        } else if (p.name == "TEL") {
            std::string number = phoneNumber(p);
            if (!number.empty()) {
                phones.emplace_back(phoneSlot(p), number);
                phoneSources.push_back(indexOf(&p));
            }
        } else if (!carriesNoData(p, cleaned(value))) {
            drop(out, p.name);
        }
    }

    if (n) {
        std::vector<std::string_view> parts = rawComponents(n->value);
        v[field::surname] = component(parts, 0);
        v[field::firstName] = component(parts, 1);
        std::string more = component(parts, 2);
        if (!more.empty()) v[field::firstName] += (v[field::firstName].empty() ? "" : " ") + more;
        if (!component(parts, 3).empty() || !component(parts, 4).empty()) drop(out, "N");
    }
    if (org) {
        for (std::string_view part : rawComponents(org->value)) {
            std::string text = cleaned(unescapeValue(part));
            if (text.empty()) continue;
            if (!v[field::company].empty()) v[field::company] += ", ";
            v[field::company] += text;
        }
    }
    if (adr) {
        std::vector<std::string_view> parts = rawComponents(adr->value);
        if (parts.size() > 2) takeStreet(parts[2], *adr, v[field::street], v[field::streetNumber]);
        // Only the extended part holds the street.
        if (v[field::street].empty() && v[field::streetNumber].empty() && parts.size() > 1) {
            StreetParts street = splitStreet(listText(parts[1]));
            v[field::street] = street.street;
            v[field::streetNumber] = street.number;
        }
        v[field::town] = component(parts, 3);
        v[field::province] = component(parts, 4);
        v[field::postCode] = component(parts, 5);
        const bool extendedUsed = parts.size() > 2 && component(parts, 2).empty();
        if (!component(parts, 0).empty() || (!extendedUsed && !component(parts, 1).empty()) ||
            !component(parts, 6).empty())
            drop(out, "ADR");
    }
    // An address only as text fills what ADR left empty.
    std::string labelText;
    if (adr)
        for (const VcardParam& param : adr->params)
            if (param.name == "LABEL") {
                labelText = unescapeValue(param.value);
                // A line end in a parameter value is "^n" (RFC 6868).
                for (std::size_t at; (at = labelText.find("^n")) != std::string::npos;)
                    labelText.replace(at, 2, "\n");
            }
    if (labelText.empty() && label) labelText = unescapeValue(label->value);
    if (!labelText.empty() && v[field::town].empty()) takeLabel(labelText, v);
    if (url) {
        v[field::website] = cleaned(unescapeValue(url->value));
        // The scheme that elentex added to a site typed without one goes again.
        constexpr std::string_view added = "http://";
        for (const VcardParam& param : url->params)
            if (param.name == kSchemeAddedName && equalsNoCase(param.value, kSchemeAddedValue) &&
                v[field::website].compare(0, added.size(), added) == 0)
                v[field::website].erase(0, added.size());
    }

    // Each phone to the field of its type, a number without a type to a free voice line
    // (home, then office); a second of a type, or one that cannot fit, stays on the card.
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const auto& [slot, number] = phones[i];
        std::vector<int> targets;
        if (slot == slotAny)
            targets = {field::phoneHome, field::phoneOffice};
        else
            targets = {kPhoneFields[slot]};
        auto free =
            std::find_if(targets.begin(), targets.end(), [&v](int f) { return v[f].empty(); });
        const std::string fitted =
            free == targets.end() ? std::string() : fittedNumber(number, fieldWidth(*free));
        if (fitted.empty()) {
            drop(out, "TEL");
            continue;
        }
        v[*free] = fitted;
        out.source[*free] = phoneSources[i];
    }
    // A card without a name: FN as the surname, unless it only repeats another field (a
    // firm's name, or what a writer took for want of a name).
    if (fn && v[field::surname].empty() && v[field::firstName].empty()) {
        std::string name = cleaned(unescapeValue(fn->value));
        if (std::find(v.begin(), v.end(), name) == v.end()) {
            v[field::surname] = name;
            out.source[field::surname] = indexOf(fn);
        }
    }
    for (int f : {field::surname, field::firstName})
        if (n) out.source[f] = indexOf(n);
    if (org) out.source[field::company] = indexOf(org);
    for (int f :
         {field::street, field::streetNumber, field::postCode, field::town, field::province})
        if (adr) out.source[f] = indexOf(adr);
    if (url) out.source[field::website] = indexOf(url);
    return out;
}

namespace {

std::string_view trimmed(std::string_view s) {
    std::size_t from = s.find_first_not_of(' ');
    // Needed before the substr below, which throws when it starts at npos.
    if (from == std::string_view::npos) return {};
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

int fieldOfLabel(std::string_view label, const std::vector<std::string>& labels) {
    for (int f = 0; f < kFieldCount; ++f)
        if (equalsNoCase(trimmed(label), labels[static_cast<std::size_t>(f)])) return f;
    return -1;
}

// A column as the report names it: its header, or its place when it has none.
std::string columnName(const std::vector<std::string>& header, std::size_t i) {
    std::string_view name = i < header.size() ? trimmed(header[i]) : std::string_view{};
    return name.empty() ? "colonna " + std::to_string(i + 1) : std::string(name);
}

// A whole record: the header first, then each row as a contact.
void takeRecord(CsvStream& s, std::vector<ContactFields>& done) {
    if (!s.headerRead) {
        s.headerRead = true;
        s.header = std::move(s.record);
        std::vector<std::string> labels;
        for (int f = 0; f < kFieldCount; ++f) labels.push_back(labelUtf8(f));
        for (const std::string& name : s.header) {
            s.columns.push_back(fieldOfLabel(name, labels));
            s.ours = s.ours || s.columns.back() >= 0;
        }
        return;
    }
    if (!s.ours) return;
    ContactFields c;
    bool any = false;
    for (std::size_t i = 0; i < s.record.size(); ++i) {
        std::string value = cleaned(s.record[i]);
        if (value.empty()) continue;
        any = true;
        int f = i < s.columns.size() ? s.columns[i] : -1;
        if (f < 0 || !c.values[static_cast<std::size_t>(f)].empty())
            drop(c, columnName(s.header, i));
        else
            c.values[static_cast<std::size_t>(f)] = value;
    }
    if (any) done.push_back(std::move(c));
}

void endRecord(CsvStream& s, std::vector<ContactFields>& done) {
    if (s.any || !s.field.empty()) {
        s.record.push_back(std::move(s.field));
        takeRecord(s, done);
    }
    s.record.clear();
    s.field.clear();
    s.any = false;
}

// RFC 4180 records: fields separated by commas, quoted fields may hold commas, quotes
// (doubled) and line ends; lines end in CR LF or LF.
void parseCsv(CsvStream& s, std::string_view text, std::vector<ContactFields>& done) {
    std::size_t i = 0;
    if (s.afterCr && !text.empty()) {
        s.afterCr = false;
        if (text[0] == '\n') i = 1;
    }
    if (s.quoteEnded && !text.empty()) {
        s.quoteEnded = false;
        if (text[0] == '"') {
            s.field += '"';
            i = 1;
        } else {
            s.quoted = false;
        }
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (s.quoted) {
            if (c == '"' && i + 1 == text.size()) {
                s.quoteEnded = true;
            } else if (c == '"' && text[i + 1] == '"') {
                s.field += '"';
                ++i;
            } else if (c == '"') {
                s.quoted = false;
            } else {
                s.field += c;
            }
            continue;
        }
        if (c == '"') {
            s.quoted = true;
            s.any = true;
        } else if (c == s.separator) {
            s.record.push_back(std::move(s.field));
            s.field.clear();
            s.any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 == text.size())
                s.afterCr = true;
            else if (c == '\r' && text[i + 1] == '\n')
                ++i;
            endRecord(s, done);
        } else {
            s.field += c;
            s.any = true;
        }
    }
}

// A spreadsheet set to Italian writes semicolons: a header without a comma but with a
// semicolon is read that way.
void start(CsvStream& s, std::vector<ContactFields>& done) {
    std::string_view header = std::string_view(s.first).substr(0, s.first.find_first_of("\r\n"));
    s.separator =
        header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos
            ? ';'
            : ',';
    s.started = true;
    std::string text = std::move(s.first);
    s.first.clear();
    parseCsv(s, text, done);
}

}  // namespace

void feedCsv(CsvStream& s, std::string_view text, std::vector<ContactFields>& done) {
    if (s.started) return parseCsv(s, text, done);
    s.first.append(text);
    if (text.find_first_of("\r\n") != std::string_view::npos) start(s, done);
}

CsvResult finishCsv(CsvStream& s, std::vector<ContactFields>& done) {
    if (!s.started) start(s, done);
    s.quoteEnded = false;
    s.quoted = false;
    endRecord(s, done);
    return s.headerRead && s.ours ? CsvResult::ok : CsvResult::notOurs;
}

CsvResult readCsvContacts(std::string_view bytes, std::vector<ContactFields>& contacts) {
    CsvStream stream;
    std::vector<ContactFields> rows;
    feedCsv(stream, decodeText(decodeFile(bytes)), rows);
    if (finishCsv(stream, rows) != CsvResult::ok) return CsvResult::notOurs;
    for (ContactFields& row : rows) contacts.push_back(std::move(row));
    return CsvResult::ok;
}
