/*
 * Turns vCard text into cards in three layers that share one VcardStream: feedVcards cuts the text
 * into physical lines, takePhysical joins folded ones into a content line, and takeLine parses
 * that line and adds it to the open card. A line or card not yet known to be complete waits in the
 * stream, so finishVcards has to follow the last piece, as it does in readVcards. Values are
 * stored decoded but still escaped; splitValue and unescapeValue take them from there.
 */
#include "tools/common/vcard_read.h"

#include "tools/common/text_decode.h"
#include "tools/common/tool_options.h"

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Where the physical line that starts at from ends (a CR or an LF), or the text's size.
std::size_t lineEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && text[from] != '\r' && text[from] != '\n') ++from;
    return from;
}

// The 2.1 parameters written bare that are encodings, not types.
bool isEncodingName(std::string_view name) {
    for (std::string_view e : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"})
        if (equalsNoCase(name, e)) return true;
    return false;
}

const std::string* paramValue(const VcardProperty& p, std::string_view name) {
    for (const VcardParam& param : p.params)
        if (param.name == name) return &param.value;
    return nullptr;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string quotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        int hi, lo;
        // Both digits must be there: "=C3=A8" becomes the two bytes C3 A8, while "=zz", or "=4" at
        // the end, stays as written.
        if (text[i] == '=' && i + 2 < text.size() && (hi = hexDigit(text[i + 1])) >= 0 &&
            (lo = hexDigit(text[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Where the name and parameters of a content line end: the first colon outside quotes.
std::size_t valueColon(std::string_view line) {
    // A colon inside quotes belongs to a parameter: in X;P="a:b":c the value starts at c.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

bool isQuotedPrintable(std::string_view line) {
    // Without a colon npos makes the whole line the head. The search finds the bare 2.1 form and
    // ENCODING=QUOTED-PRINTABLE alike.
    std::size_t colon = valueColon(line);
    std::string head = upper(line.substr(0, colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// name and parameters of "group.NAME;P=V;BARE:value"; false when it is no content line.
bool parseLine(std::string_view line, VcardProperty& p) {
    std::size_t colon = valueColon(line);
    if (colon == std::string_view::npos) return false;
    p.raw = std::string(line);
    std::string_view head = line.substr(0, colon);
    std::size_t semi = head.find(';');
    std::string_view name = head.substr(0, semi);
    if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        p.group = std::string(name.substr(0, dot));
        name.remove_prefix(dot + 1);
    }
    p.name = upper(trim(name));
    if (p.name.empty()) return false;
    // semi is the ';' before the next parameter, or npos when none is left. A ';' inside quotes
    // does not end a parameter.
    while (semi != std::string_view::npos) {
        std::size_t from = semi + 1;
        bool quoted = false;
        std::size_t i = from;
        for (; i < head.size(); ++i) {
            if (head[i] == '"') quoted = !quoted;
            if (head[i] == ';' && !quoted) break;
        }
        std::string_view param = head.substr(from, i - from);
        semi = i < head.size() ? i : std::string_view::npos;
        std::size_t eq = param.find('=');
        VcardParam out;
        if (eq == std::string_view::npos) {
            out.name = isEncodingName(trim(param)) ? "ENCODING" : "TYPE";
            out.value = std::string(trim(param));
        } else {
            out.name = upper(trim(param.substr(0, eq)));
            // Quotes only enclose; a caret writes a quote (^'), a line end (^n) or itself.
            std::string_view raw = param.substr(eq + 1);
            for (std::size_t k = 0; k < raw.size(); ++k) {
                char c = raw[k];
                if (c == '"') continue;
                if (c == '^' && k + 1 < raw.size()) {
                    char next = raw[k + 1];
                    if (next == '\'' || next == 'n' || next == 'N' || next == '^') {
                        out.value += next == '\'' ? '"' : next == '^' ? '^' : '\n';
                        ++k;
                        continue;
                    }
                }
                out.value += c;
            }
        }
        if (!out.value.empty() || !out.name.empty()) p.params.push_back(std::move(out));
    }
    std::string_view value = line.substr(colon + 1);
    const std::string* encoding = paramValue(p, "ENCODING");
    if (encoding && (equalsNoCase(*encoding, "BASE64") || equalsNoCase(*encoding, "B"))) {
        p.binary = true;
        return true;
    }
    std::string raw = encoding && equalsNoCase(*encoding, "QUOTED-PRINTABLE")
                          ? quotedPrintable(value)
                          : std::string(value);
    // The character set comes after the quoted-printable step, since the =XX codes stand for bytes
    // of that set: =E8 in ISO-8859-1 becomes the byte E8, then è in UTF-8.
    const std::string* charset = paramValue(p, "CHARSET");
    p.value = decodeText(raw, charset ? std::string_view(*charset) : std::string_view{});
    return true;
}

std::vector<std::string_view> physicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = lineEnd(text, from);
        lines.push_back(text.substr(from, end - from));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        from = end + 1;
    }
    return lines;
}

void takeLine(VcardStream& s, std::string_view line, std::vector<Vcard>& done) {
    VcardProperty p;
    if (!parseLine(line, p)) return;
    if (p.name == "BEGIN" && equalsNoCase(trim(p.value), "VCARD")) {
        // depth counts open cards: the first BEGIN takes it from 0 to 1 and starts an empty card,
        // the second makes it 2 and leaves one AGENT placeholder in the outer card. Deeper ones
        // are just counted, so that each END is set against its own BEGIN.
        if (s.depth++ == 0) {
            s.card = Vcard{};
        } else if (s.depth == 2) {
            s.card.properties.push_back({"", "AGENT", {}, "vcard", false, ""});
        }
        return;
    }
    if (s.depth == 0) return;
    if (p.name == "END" && equalsNoCase(trim(p.value), "VCARD")) {
        // Only the END that brings depth back to 0 hands the card on; the moved-from card is
        // replaced at the next BEGIN.
        if (--s.depth == 0) done.push_back(std::move(s.card));
        return;
    }
    if (s.depth > 1) return;
    // Kept apart from the properties; takePhysical chooses by it how to unfold.
    if (p.name == "VERSION") {
        s.card.version = std::string(trim(p.value));
        return;
    }
    s.card.properties.push_back(std::move(p));
}

// One physical line: a continuation of the content line before it, or a new one.
void takePhysical(VcardStream& s, std::string_view line, std::vector<Vcard>& done) {
    // This goes before the fold test: the line after a soft break is content even when it starts
    // with a blank, and that blank must stay.
    if (s.have && !s.logical.empty() && s.logical.back() == '=' && isQuotedPrintable(s.logical)) {
        s.logical.pop_back();  // a soft line break of quoted-printable text
        s.logical.append(line);
        return;
    }
    if (s.have && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        // In 2.1 a fold stands before a blank of the text itself, so the blank stays; in later
        // versions the blank was added by the fold and goes. "AB" then " CD" gives "AB CD" or
        // "ABCD". A VERSION line counts here once a later content line has pushed it through
        // takeLine.
        const bool keepsBlank = s.depth > 0 && s.card.version == "2.1";
        s.logical.append(keepsBlank ? line : line.substr(1));
        return;
    }
    // The line before is known to be complete only now that this one does not continue it.
    if (s.have) takeLine(s, s.logical, done);
    s.logical.assign(line);
    s.have = true;
}

}  // namespace

bool looksLikeVcard(std::string_view bytes) {
    std::string text = decodeFile(bytes.substr(0, 4096));
    for (std::string_view line : physicalLines(text)) {
        std::string_view t = trim(line);
        if (t.empty()) continue;
        // The first line that is not blank decides. 11 is the length of BEGIN:VCARD; blanks may
        // follow the colon.
        return t.size() >= 11 && equalsNoCase(t.substr(0, 6), "BEGIN:") &&
               equalsNoCase(trim(t.substr(6)), "VCARD");
    }
    return false;
}

void feedVcards(VcardStream& s, std::string_view text, std::vector<Vcard>& done) {
    std::size_t from = 0;
    // The LF of a CR LF cut between two pieces is skipped; taken as an empty line it would part a
    // content line from its folds. An empty piece leaves the flag set for the next.
    if (s.afterCr && !text.empty()) {
        s.afterCr = false;
        if (text[0] == '\n') from = 1;
    }
    while (from < text.size()) {
        std::size_t end = lineEnd(text, from);
        if (end == text.size()) {
            // No line end yet: the rest is copied, as text need not outlive the call, and the next
            // piece is added to it.
            s.partial.append(text.substr(from));
            return;
        }
        std::string_view line = text.substr(from, end - from);
        if (s.partial.empty()) {
            takePhysical(s, line, done);
        } else {
            s.partial.append(line);
            takePhysical(s, s.partial, done);
            s.partial.clear();
        }
        if (text[end] == '\r') {
            if (end + 1 == text.size())
                s.afterCr = true;
            else if (text[end + 1] == '\n')
                ++end;
        }
        from = end + 1;
    }
}

// The order matters: the cut line may continue logical, and logical may hold the END that closes
// the card. Only then is a card still open one that the text cut off.
void finishVcards(VcardStream& s, std::vector<Vcard>& done) {
    if (!s.partial.empty()) takePhysical(s, s.partial, done);
    s.partial.clear();
    if (s.have) takeLine(s, s.logical, done);
    s.have = false;
    s.afterCr = false;
    if (s.depth > 0) done.push_back(std::move(s.card));
    s.depth = 0;
}

std::vector<Vcard> readVcards(std::string_view bytes) {
    VcardStream stream;
    std::vector<Vcard> cards;
    // The decoded text is a temporary that lasts only for this call; the stream and the cards hold
    // copies of what they keep.
    feedVcards(stream, decodeFile(bytes), cards);
    finishVcards(stream, cards);
    return cards;
}

bool hasType(const VcardProperty& property, std::string_view type) {
    for (const VcardParam& param : property.params) {
        if (param.name != "TYPE") continue;
        std::string_view list = param.value;
        while (!list.empty()) {
            std::size_t comma = list.find(',');
            // Whole entries are compared: TYPE=home,work has work, TYPE=workfax does not.
            if (equalsNoCase(trim(list.substr(0, comma)), type)) return true;
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    return false;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // An unknown escape such as \x, or a backslash at the very end, is kept as written.
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\\' || next == ',' || next == ';' || next == ':') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::vector<std::string> splitValue(std::string_view value, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // i runs up to value.size() itself so that the last component is pushed too: "a;;b" gives a,
    // an empty one and b, and an empty value gives one empty component.
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i + 1 < value.size() && value[i] == '\\') {
            ++i;  // the escaped character never separates
            continue;
        }
        if (i == value.size() || value[i] == separator) {
            // Unescaping waits until the cut is made: a\;b;c splits into a\;b and c, and the first
            // becomes a;b. Unescaped first, that ';' would separate.
            parts.push_back(unescapeValue(value.substr(from, i - from)));
            from = i + 1;
        }
    }
    return parts;
}
