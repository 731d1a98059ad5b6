/*
 * Turns CP437 bytes into UTF-8 or plain ASCII, and UTF-8 back into CP437, at run time. Each byte
 * is looked up in kToUnicode, then written as UTF-8 or folded to one ASCII character. forTerminal
 * reads the environment's locale again on each call and picks between the two forms; no state is
 * kept between calls.
 */
#include "platform/cp437.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace cp437 {

// The lead byte carries the top bits and each following byte six more: U+2551 becomes E2 95 91.
void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Line ends and tabs stay themselves in text meant for a terminal.
        if (b == '\n' || b == '\r' || b == '\t' || b == 0x07)
            out += c;
        else
            appendUtf8(out, kToUnicode[b]);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, char unknown) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // decodeUtf8 moves i forward even on malformed input, so the loop ends; U+FFFD has no
        // CP437 byte and comes out as unknown.
        int c = fromUnicode(decodeUtf8(utf8, i));
        out += c < 0 ? unknown : static_cast<char>(c);
    }
    return out;
}

namespace {

// U+00C0 ... U+00FF without their accents.
constexpr std::string_view kLatinStandIns =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

bool namesUtf8(const char* name) {
    if (!name) return false;
    std::string lower;
    for (const char* c = name; *c; ++c)
        lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The locale the environment asks for, as setlocale(LC_CTYPE, "") would pick it.
const char* environmentLocale() {
    // LC_ALL wins over the others; a variable set to nothing counts as unset.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return nullptr;
}

}  // namespace

std::string toAscii(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        char32_t u = kToUnicode[b];
        if (b == '\n' || b == '\r' || b == '\t' || b == 0x07)
            out += c;
        else if (b == 0)
            out += ' ';
        else if (b < 0x20 || b == 0x7F)
            out += '?';  // a glyph here, a control code to the terminal
        else if (b < 0x80)
            out += c;
        else
            out += u >= 0xC0 && u <= 0xFF ? kLatinStandIns[u - 0xC0] : '?';
    }
    return out;
}

bool environmentIsUtf8() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!loc) return namesUtf8(environmentLocale());  // named but not installed here
    const char* codeset = nl_langinfo_l(CODESET, loc);
    bool utf8 = codeset && namesUtf8(codeset);
    // The codeset string belongs to loc, so it is compared before the locale is freed.
    freelocale(loc);
    return utf8;
}

std::string forTerminal(std::string_view bytes) {
    return environmentIsUtf8() ? toUtf8(bytes) : toAscii(bytes);
}

}  // namespace cp437
