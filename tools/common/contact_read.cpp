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
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The components of a structured value at unescaped ';', still escaped.
std::vector<std::string_view> rawComponents(std::string_view value) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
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

std::string component(const std::vector<std::string_view>& parts, std::size_t i) {
    return i < parts.size() ? listText(parts[i]) : std::string();
}

// The street component: "via Roma 12/a" split at its number, or the list "street,number"
// that is written when that split would not give the two fields back.
void takeStreet(std::string_view raw, std::string& street, std::string& number) {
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

// Properties that describe the card rather than the contact: nothing is lost without them.
bool carriesNoData(const VcardProperty& p, std::string_view value) {
    for (std::string_view n : {"PRODID", "REV", "UID", "KIND", "PROFILE", "NAME", "SOURCE",
                               "CLIENTPIDMAP", "SORT-STRING", "LABEL", "FN"})
        if (p.name == n) return true;
    if (value.empty() && !p.binary) return true;
    bool extension = p.name.rfind("X-", 0) == 0;
    if (extension && (equalsNoCase(value, "TRUE") || equalsNoCase(value, "FALSE"))) return true;
    auto endsWith = [&p](std::string_view tail) {
        return p.name.size() >= tail.size() && p.name.substr(p.name.size() - tail.size()) == tail;
    };
    // A label of a grouped property, or another program's own key for the card.
    return extension && ((!p.group.empty() && endsWith("LABEL")) || endsWith("UID"));
}

enum PhoneSlot { slotHome, slotOffice, slotMobile, slotFax, slotAny };

PhoneSlot phoneSlot(const VcardProperty& p) {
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

ContactFields fieldsOfVcard(const Vcard& card) {
    ContactFields out;
    auto& v = out.values;
    const VcardProperty *n = nullptr, *fn = nullptr, *org = nullptr, *adr = nullptr, *url = nullptr;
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
        if (parts.size() > 2) takeStreet(parts[2], v[field::street], v[field::streetNumber]);
        v[field::town] = component(parts, 3);
        v[field::province] = component(parts, 4);
        v[field::postCode] = component(parts, 5);
        if (!component(parts, 0).empty() || !component(parts, 1).empty() ||
            !component(parts, 6).empty())
            drop(out, "ADR");
    }
    if (url) {
        v[field::website] = cleaned(unescapeValue(url->value));
        // The scheme that elentex added to a site typed without one goes again.
        constexpr std::string_view added = "http://";
        for (const VcardParam& param : url->params)
            if (param.name == kSchemeAddedName && equalsNoCase(param.value, kSchemeAddedValue) &&
                v[field::website].compare(0, added.size(), added) == 0)
                v[field::website].erase(0, added.size());
    }

    // Each phone to the field of its type; what finds it taken goes to a free one.
    std::vector<std::pair<std::string, int>> unplaced;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const auto& [slot, number] = phones[i];
        int target = kPhoneFields[slot == slotAny ? slotHome : slot];
        if (v[target].empty()) {
            v[target] = number;
            out.source[target] = phoneSources[i];
        } else {
            unplaced.emplace_back(number, phoneSources[i]);
        }
    }
    for (const auto& [number, from] : unplaced) {
        auto free = std::find_if(std::begin(kPhoneFields), std::end(kPhoneFields),
                                 [&v](int f) { return v[f].empty(); });
        if (free == std::end(kPhoneFields)) {
            drop(out, "TEL");
        } else {
            v[*free] = number;
            out.source[*free] = from;
        }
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

// RFC 4180 records: fields separated by commas, quoted fields may hold commas, quotes
// (doubled) and line ends; lines end in CR LF or LF.
std::vector<std::vector<std::string>> csvRecords(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == separator) {
            record.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !field.empty()) {
                record.push_back(std::move(field));
                records.push_back(std::move(record));
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

std::string_view trimmed(std::string_view s) {
    std::size_t from = s.find_first_not_of(' ');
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

}  // namespace

CsvResult readCsvContacts(std::string_view bytes, std::vector<ContactFields>& contacts) {
    std::string text = decodeText(decodeFile(bytes));
    // A spreadsheet set to Italian writes semicolons: a header without a comma but with a
    // semicolon is read that way.
    std::string_view header = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    char separator =
        header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos
            ? ';'
            : ',';
    std::vector<std::vector<std::string>> records = csvRecords(text, separator);
    if (records.empty()) return CsvResult::notOurs;
    std::vector<std::string> labels;
    for (int f = 0; f < kFieldCount; ++f) labels.push_back(labelUtf8(f));
    std::vector<int> columns;
    bool known = false;
    for (const std::string& name : records[0]) {
        columns.push_back(fieldOfLabel(name, labels));
        known = known || columns.back() >= 0;
    }
    if (!known) return CsvResult::notOurs;
    for (std::size_t r = 1; r < records.size(); ++r) {
        ContactFields c;
        bool any = false;
        for (std::size_t i = 0; i < records[r].size(); ++i) {
            std::string value = cleaned(records[r][i]);
            if (value.empty()) continue;
            any = true;
            int f = i < columns.size() ? columns[i] : -1;
            if (f < 0 || !c.values[static_cast<std::size_t>(f)].empty())
                drop(c, columnName(records[0], i));
            else
                c.values[static_cast<std::size_t>(f)] = value;
        }
        if (any) contacts.push_back(std::move(c));
    }
    return CsvResult::ok;
}
