/*
 * Prints elentex's usage, help and version texts on standard output. The help is the usage
 * followed by the options, so an edit to the usage shows in both, and each function flushes before
 * it returns.
 */
#include "tools/elentex/elentex_usage.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "tools/common/tool_messages.h"
#include "tools/paginex/ask_overwrite.h"

void printUsage() {
    printText(stdout, "ELENTEX " + std::string(kElentexVersion) +
                          " - rubrica di velmora in formato testo\n\n");
    printText(stdout, "Converte il file rubrica 120ASD12.RUB in un file testo ascii.\n\n");
    printText(stdout, "Sintassi:\n\t\tELENTEX <sorgente> <destinazione>\n");
    printText(stdout,
              "esempio:\n\t\tELENTEXI C:\\Velmora\\ARkiv\\120asd12.rub C:\\Rubrica.txt\n\n");
    // The accented letter is why this piece carries _cp, which the plain ASCII pieces do without.
    printText(stdout,
              "Il file 120ASD12.RUB verrà convertito in formato ascii e memorizzato in\n"
              "C:\\RUBRICA.TXT.\n"_cp);
    // Flushed so that the text comes out ahead of anything the caller then writes to stderr.
    std::fflush(stdout);
}

void printHelp() {
    printUsage();
    printText(stdout,
              "\nOpzioni:\n"
              "\tformato=testo\til file di testo qui descritto (predefinito);\n"
              "\tformato=vcf\tvCard 4.0 in UTF-8, per altre rubriche e i telefoni;\n"
              "\tformato=csv\tCSV in UTF-8, una riga per voce, per i fogli di calcolo;\n"
              "\tcancellati=si\tpoi le voci tolte o cambiate, con data e ora;\n");
    printText(stdout, kSharedSwitchesHelp);
    printText(stdout, "Esce con 0 se la conversione riesce, con 1 altrimenti.\n");
    std::fflush(stdout);
}

void printVersion() {
    // A string_view promises no closing zero byte, so %s gets it through a std::string.
    std::printf("elentex %s\n", std::string(kElentexVersion).c_str());
    std::fflush(stdout);
}
