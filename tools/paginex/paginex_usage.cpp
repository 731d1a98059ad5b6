/*
 * Prints the usage, the help and the version on the standard output. Usage and help both start
 * with the same block of option lines, and the help then adds the remaining options and the exit
 * status. Each of the three printers flushes once its text is complete.
 */
#include "tools/paginex/paginex_usage.h"

#include <cstdio>
#include <string>

#include "tools/paginex/ask_overwrite.h"

namespace {

void say(std::string_view cp437Text) {
    printText(stdout, cp437Text);
}

// Shared by both texts: a line added here also appears in the output of "/?", while one meant for
// the long help alone belongs in printHelp.
void optionLines() {
    say("paginex " + std::string(kPaginexVersion) + " - pagine del diario in un file di testo\n\n");
    say("Sintassi:\n");
    say("\t\t PAGINEX <path ARkiv> <destfile> [opt]\n");
    say("\n");
    say("Opzioni:\n");
    // Descriptions start at column 24 with tab stops every 8: three tabs after these 2 characters,
    // two after the 15 of dopo=gg/mm/aaaa, one after the 16 of prima=gg/mm/aaaa.
    say("\\?\t\t\tmostra questa pagina d'aiuto;\n");
    say("dopo=gg/mm/aaaa\t\tconverte solo le pagine dopo la data specificata;\n");
    say("prima=gg/mm/aaaa\tconverte solo le pagine prima della data specificata;\n");
}

}  // namespace

void printUsage() {
    optionLines();
    say("\n");
    std::fflush(stdout);
}

void printHelp() {
    optionLines();
    say("formato=testo\t\ttesto del diario (codice 437), come sempre;\n");
    say("formato=utf8\t\tlo stesso testo in UTF-8;\n");
    say("formato=ics\t\tun calendario iCalendar, un evento per pagina;\n");
    say("formato=md\t\tuna directory di note Markdown, AAAA-MM-GG.md;\n");
    say("formato=html\t\tuna pagina HTML con le pagine come sullo schermo;\n");
    say("cerca=testo\t\tconverte solo le pagine che contengono il testo;\n");
    say("versioni=si\t\tdopo ogni pagina le sue versioni precedenti (non ics);\n");
    say("-h, --help\t\tmostra questa pagina d'aiuto;\n");
    say("--version\t\tmostra la versione del programma;\n");
    say("Esce con 0 se ha convertito delle pagine, con 1 se nessuna o dopo un errore.\n");
    say("\n");
    std::fflush(stdout);
}

void printVersion() {
    say("paginex " + std::string(kPaginexVersion) + "\n");
    std::fflush(stdout);
}
