/*
 * Sorts the command line into one StartOption and prints the texts that go with it.
 * examineStartArguments prints nothing itself; main picks the print function from its result.
 */
#include "app/start_options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "calendar/banner.h"

namespace {

constexpr std::string_view kHelp =
    "\n"
    "Sintassi:\n"
    "\tvelmora [-h | --help | --version]\n"
    "\n"
    "Calendario perpetuo a tutto schermo (80 x 25), con un diario di una pagina al\n"
    "giorno, la vista del mese e una rubrica di 255 indirizzi.\n"
    "\n"
    "Opzioni:\n"
    "-h, --help\tmostra questa pagina d'aiuto;\n"
    "--version\tmostra la versione del programma.\n"
    "\n"
    "I dati stanno nella directory ARKIV della directory corrente, creata al primo\n"
    "avvio; con VELMORA_DIR=directory, nella directory ARKIV di quella.\n"
    "Esc, poi SI, esce dal programma. Il manuale: man velmora.\n";

// The texts are plain ASCII, the same in every terminal encoding.
void printLine(std::FILE* stream, std::string_view text) {
    // Written by length, since a string_view need not end in a null byte.
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

StartOption examineStartArguments(int argc, const char* const* argv, std::string& unknown) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") break;
        // A lone "-" and words without a dash are skipped: "foo -h" still gives help, while "--
        // -h" runs the calendar and "-x -h" stops at -x as unknown.
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (arg == "-h" || arg == "--help") return StartOption::help;
        if (arg == "--version") return StartOption::version;
        // The one path that writes to unknown; with the other results it keeps the caller's value.
        unknown = std::string(arg);
        return StartOption::unknown;
    }
    return StartOption::run;
}

void printStartHelp() {
    printLine(stdout, std::string(bannerLine()) + "\n" + std::string(kHelp));
}

void printStartVersion() {
    printLine(stdout, std::string(bannerLine()) + "\n");
}

void printUnknownStartOption(const std::string& option) {
    std::fprintf(stderr, "velmora: opzione sconosciuta %s (velmora --help mostra le opzioni).\n",
                 option.c_str());
}
