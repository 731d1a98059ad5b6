/*
 * Holds the Italian texts for both kinds of error number and builds lines from them. The two
 * lookup functions guard the tables against numbers out of range. formatError returns a CP437 line
 * for the dialogs, while reportError writes its line to the error output after converting it with
 * terminalText.
 */
#include "errors/error_texts.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

// The position is the code, so the order must stay. Entry 16 is the code onCriticalError stores
// when the failing device is not a disk.
const std::array<const char*, 17> hardErrorTexts = {
    "protetto da scrittura",
    "unità sconosciuta"_cp,
    "dispositivo non pronto",
    "comando sconosciuto",
    "data errore (CRC)",
    "errata richiesta",
    "seek errore",
    "sconosciuto media type",
    "settore non trovato",
    "stampante non inline",
    "scrittura fallita",
    "lettura fallita",
    "errore generale",
    "riservato",
    "riservato",
    "disco non valido",
    "device errore",
};

// Indexed by error number: diskFreeBytes sets 15 and gets "drive non valido". The numbered texts
// 26 to 32 keep the later entries at their places.
const std::array<const char*, 37> errorNumberTexts = {
    "no errore",
    "numero funzione non valido",
    "file non trovato",
    "path non trovato",
    "troppi files aperti",
    "accesso negato",
    "numero file errato",
    "blocco di memoria liberato",
    "non c'è abbastanza memoria"_cp,
    "indirizzo di memoria non valido",
    "ambiente non valido",
    "formato non valido",
    "codice d'accesso non valido",
    "valore non valido",
    "errore sconosciuto (E14)",
    "drive non valido",
    "tentata rimozione della directory corrente",
    "diverso device",
    "non ci sono più files"_cp,
    "argomento non valido",
    "lista argomenti troppo lunga",
    "formato errato",
    "collegamento Cross-device",
    "spazio disco insufficiente",
    "errore di scrittura",
    "errore di lettura",
    "errore codice 26",
    "errore codice 27",
    "errore codice 28",
    "errore codice 29",
    "errore codice 30",
    "errore codice 31",
    "errore codice 32",
    "l'argomento deve essere un numero",
    "valore troppo grande",
    "file già esistente"_cp,
    "protezione violata",
};

namespace {

constexpr const char* kUnknown = "errore sconosciuto";
constexpr std::size_t kPrefixWidth = 31;

// strnlen stops after 31 characters, so a longer name is cut and the ": " still follows. An absent
// prefix gives an empty string without the colon, but an empty prefix still gives ": ".
std::string prefixPart(const char* prefix) {
    if (!prefix) return {};
    std::string part(prefix, strnlen(prefix, kPrefixWidth));
    part += ": ";
    return part;
}

}  // namespace

// The result points to fixed text, so it stays valid after the error state is cleared.
const char* hardErrorText(int code) {
    if (code < 0 || code >= static_cast<int>(hardErrorTexts.size())) return kUnknown;
    return hardErrorTexts[static_cast<std::size_t>(code)];
}

const char* errorNumberText(int number) {
    if (number < 0 || number >= static_cast<int>(errorNumberTexts.size())) return kUnknown;
    return errorNumberTexts[static_cast<std::size_t>(number)];
}

// Prefix "errore" and number 2 give "errore: file non trovato.", without a line end.
std::string formatError(const char* prefix, int number) {
    return prefixPart(prefix) + errorNumberText(number) + ".";
}

std::string terminalText(std::string_view cp437Text, bool utf8) {
    return utf8 ? cp437::toUtf8(cp437Text) : cp437::toAscii(cp437Text);
}

// Asked of the environment's locale, so a tool that never called setlocale still writes
// what the terminal shows.
bool terminalIsUtf8() {
    return cp437::environmentIsUtf8();
}

// The bell is flushed before the line is written, because the two go to different streams.
void reportError(const char* prefix, int number) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
    std::string text = std::string(errorNumberText(number)) + ".\n";
    // On a terminal that is not UTF-8 the prefix (a name the user typed) is already in the
    // terminal's encoding; only the system's own text needs its stand-ins.
    bool utf8 = terminalIsUtf8();
    // In the UTF-8 case prefix and text are converted together, so the prefix is taken as CP437
    // there.
    std::string out = utf8 ? terminalText(prefixPart(prefix) + text, true)
                           : prefixPart(prefix) + terminalText(text, false);
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}
