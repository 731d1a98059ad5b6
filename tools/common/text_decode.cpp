/*
 * Turns bytes in a declared or unknown charset into UTF-8, falling back from UTF-8 to Windows-1252
 * and then to Latin-1, which accepts any byte. A whole text goes through decodeText in one call. A
 * text in pieces goes through sniffText in order with one TextSniff, then sniffedKind gives the
 * kind with which decodeAs converts the pieces. decodeFile looks only at byte order marks.
 */
#include "tools/common/text_decode.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/cp437.h"

namespace {

// On failure out may hold the part converted so far, so callers use it only when this returns
// true.
bool convert(std::string_view bytes, const std::string& from, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 4096> buffer;
    bool ok = true;
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
        // E2BIG only means the buffer is full: iconv has advanced in and inLeft, so the next round
        // goes on from there.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

std::string latin1(std::string_view bytes) {
    std::string out;
    for (char c : bytes) cp437::appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

bool namesUtf8(std::string_view charset) {
    std::string lower;
    for (char c : charset) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == "utf-8" || lower == "utf8";
}

}  // namespace

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        char32_t least;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, least = 0x10000;
        } else {
            return false;
        }
        // The bytes left include the lead byte, so a sequence cut off by the end fails here before
        // s[i + k] can read past it.
        if (s.size() - i <= extra) return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07. E2 82 AC gives 0x2, then
        // 0x82, then 0x20AC.
        char32_t u = b & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            u = (u << 6) | (c & 0x3F);
        }
        // Refuses overlong forms (C0 80 gives 0, below 0x80), surrogates and values past Unicode's
        // end.
        if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string decodeText(std::string_view bytes, std::string_view charset) {
    std::string out;
    if (!charset.empty() && !namesUtf8(charset) && convert(bytes, std::string(charset), out))
        return out;
    // UTF-8 is tested first because its multibyte text would mostly pass as Windows-1252 too, with
    // wrong letters.
    if (isUtf8(bytes)) return std::string(bytes);
    if (convert(bytes, "WINDOWS-1252", out)) return out;
    return latin1(bytes);
}

std::string decodeFile(std::string_view bytes) {
    auto starts = [&bytes](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    std::string out;
    if (starts("\xFF\xFE") && convert(bytes.substr(2), "UTF-16LE", out)) return out;
    if (starts("\xFE\xFF") && convert(bytes.substr(2), "UTF-16BE", out)) return out;
    return std::string(bytes);
}

void sniffText(TextSniff& sniff, std::string_view piece) {
    if (sniff.windows1252) {
        std::string out;
        sniff.windows1252 = convert(piece, "WINDOWS-1252", out);
    }
    if (!sniff.utf8) return;
    std::string text = sniff.carry + std::string(piece);
    // A lead byte among the last three whose sequence the piece does not hold waits.
    std::size_t cut = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        auto b = static_cast<unsigned char>(text[text.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = (b & 0xE0) == 0xC0   ? 2
                                   : (b & 0xF0) == 0xE0 ? 3
                                   : (b & 0xF8) == 0xF0 ? 4
                                                        : 1;
        // For a piece ending in E2 82, back is 2 and length 3, so both bytes go to the carry and
        // are judged with the next piece.
        if (length > back) cut = text.size() - back;
        break;
    }
    sniff.utf8 = isUtf8(std::string_view(text).substr(0, cut));
    sniff.carry = text.substr(cut);
}

TextKind sniffedKind(const TextSniff& sniff) {
    // A carry still held at the end is an unfinished sequence, so the text is not UTF-8.
    if (sniff.utf8 && isUtf8(sniff.carry)) return TextKind::utf8;
    return sniff.windows1252 ? TextKind::windows1252 : TextKind::latin1;
}

std::string decodeAs(std::string_view piece, TextKind kind) {
    std::string out;
    switch (kind) {
        case TextKind::utf8:
            return std::string(piece);
        case TextKind::windows1252:
            if (convert(piece, "WINDOWS-1252", out)) return out;
            break;
        case TextKind::latin1:
            break;
    }
    return latin1(piece);
}
