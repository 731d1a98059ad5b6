// Bytes of other programs' files as UTF-8: a named character set through iconv, and a
// guess for text that names none.
#pragma once

#include <string>
#include <string_view>

bool isUtf8(std::string_view bytes);
// Text in the named character set (any name iconv knows) as UTF-8. Text that names no set,
// or an unknown one, is taken as UTF-8 when it is valid UTF-8, else as Windows-1252
// (ISO 8859-1 for the bytes that has no character for).
std::string decodeText(std::string_view bytes, std::string_view charset = {});
// A whole file: a UTF-8 byte-order mark dropped, UTF-16 (with a mark) turned into UTF-8;
// other bytes left as they are.
std::string decodeFile(std::string_view bytes);

// decodeText of a text read in pieces: whether it is UTF-8 and whether Windows-1252 can
// take it are decided over the whole text first, then each piece is decoded as that.
enum class TextKind { utf8, windows1252, latin1 };
struct TextSniff {
    std::string carry;  // a UTF-8 sequence the last piece cut
    bool utf8 = true;
    bool windows1252 = true;
};
void sniffText(TextSniff& sniff, std::string_view piece);
TextKind sniffedKind(const TextSniff& sniff);
std::string decodeAs(std::string_view piece, TextKind kind);
