// Nearest CP437 forms: the code page's own byte, then a small table, then glibc iconv's
// transliteration. iconv's table depends on LC_CTYPE (the C locale knows no accented
// letters), so it runs under a UTF-8 locale of its own, whatever the program set.
#include <iconv.h>
#include <locale.h>

#include <array>
#include <cerrno>

#include "platform/cp437.h"

namespace cp437 {

namespace {

struct Form {
    char32_t u;
    const char* text;
};

// What iconv misses (under the C locale it knows none of these) or gives otherwise than
// an Italian reader expects: a long dash is one "-", not "--".
constexpr Form kForms[] = {
    {0x20AC, "EUR"}, {0x2018, "'"},  {0x2019, "'"},   {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"},
    {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""},  {0x201F, "\""}, {0x2033, "\""}, {0x2039, "<"},
    {0x203A, ">"},   {0x2010, "-"},  {0x2011, "-"},   {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"},
    {0x2015, "-"},   {0x2212, "-"},  {0x2026, "..."}, {0x2022, "*"},
};

// U+00C0 ... U+00FF without their accents (those CP437 has are found before this).
constexpr std::string_view kLatin1 =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

// The combining accents a phone or a file system may leave after a letter, and the
// Latin-1 letters they make: base letters and results in the same order.
struct Composition {
    char32_t mark;
    std::string_view bases;
    std::u32string_view composed;
};
constexpr std::array<Composition, 7> kCompositions = {{
    {0x0300, "AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},
    {0x0301, "AEIOUYaeiouy", U"ÁÉÍÓÚÝáéíóúý"},
    {0x0302, "AEIOUaeiou", U"ÂÊÎÔÛâêîôû"},
    {0x0303, "ANOano", U"ÃÑÕãñõ"},
    {0x0308, "AEIOUaeiouy", U"ÄËÏÖÜäëïöüÿ"},
    {0x030A, "Aa", U"Åå"},
    {0x0327, "Cc", U"Çç"},
}};

bool isCombining(char32_t u) {
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) ||
           (u >= 0x1DC0 && u <= 0x1DFF) || (u >= 0x20D0 && u <= 0x20FF) ||
           (u >= 0xFE20 && u <= 0xFE2F);
}

char32_t compose(char32_t base, char32_t mark) {
    if (base >= 0x80) return 0;
    for (const Composition& c : kCompositions) {
        if (c.mark != mark) continue;
        std::size_t at = c.bases.find(static_cast<char>(base));
        return at == std::string_view::npos ? 0 : c.composed[at];
    }
    return 0;
}

// iconv's transliteration of one code point under a UTF-8 locale; empty when it knows
// none (it writes "?" then).
class Transliterator {
  public:
    Transliterator() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (locale_) break;
        }
        cd_ = iconv_open("IBM437//TRANSLIT", "UTF-8");
    }
    ~Transliterator() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
        if (locale_) freelocale(locale_);
    }
    Transliterator(const Transliterator&) = delete;
    Transliterator& operator=(const Transliterator&) = delete;

    std::string form(char32_t u) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return {};
        std::string in;
        appendUtf8(in, u);
        std::array<char, 32> out{};
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        // The thread's locale decides iconv's transliteration table.
        locale_t previous = locale_ ? uselocale(locale_) : static_cast<locale_t>(0);
        std::size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        if (locale_) uselocale(previous);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        if (done == static_cast<std::size_t>(-1) || inLeft != 0) return {};
        std::string text(out.data(), static_cast<std::size_t>(outPtr - out.data()));
        if (text == "?") return {};
        for (char c : text)  // a control byte is no form for text
            if (static_cast<unsigned char>(c) < 0x20) return {};
        return text;
    }

  private:
    locale_t locale_ = static_cast<locale_t>(0);
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// One for the program: opening iconv costs more than a conversion. The programs are
// single-threaded.
Transliterator& transliterator() {
    static Transliterator instance;
    return instance;
}

}  // namespace

std::string nearestForm(char32_t u) {
    if (u < 0x80) return std::string(1, static_cast<char>(u));
    int direct = fromUnicode(u);
    // The glyphs of the control range (•, ►, ☺) are screen pictures, not text bytes.
    if (direct >= 0x20) return std::string(1, static_cast<char>(direct));
    for (const Form& f : kForms)
        if (f.u == u) return f.text;
    if (u >= 0xC0 && u <= 0xFF) return std::string(1, kLatin1[u - 0xC0]);
    if (u == 0xFFFD || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return {};
    return transliterator().form(u);
}

NearestText fromUtf8Nearest(std::string_view utf8) {
    NearestText out;
    out.text.reserve(utf8.size());
    std::size_t i = 0;
    bool afterLetter = false;
    char32_t pending = 0;  // an ASCII letter that a combining accent may still change
    auto flush = [&out, &pending]() {
        if (pending) out.text += static_cast<char>(pending);
        pending = 0;
    };
    while (i < utf8.size()) {
        char32_t u = decodeUtf8(utf8, i);
        if (isCombining(u)) {
            if (!afterLetter) {
                out.missing.push_back(u);
                continue;
            }
            if (char32_t c = pending ? compose(pending, u) : 0) {
                pending = 0;
                out.text += nearestForm(c);
            }
            continue;  // a further accent on a letter: the letter is its nearest form
        }
        flush();
        std::string form = nearestForm(u);
        afterLetter = !form.empty();
        if (form.empty()) {
            out.missing.push_back(u);
        } else if (u < 0x80 && ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')) {
            pending = u;
        } else {
            out.text += form;
        }
    }
    flush();
    return out;
}

}  // namespace cp437
