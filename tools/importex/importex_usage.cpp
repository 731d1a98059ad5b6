/*
 * Prints importex's usage, help and version texts on standard output. The help starts with the
 * whole usage, which also precedes the message when the command line is wrong.
 */
#include "tools/importex/importex_usage.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "tools/common/tool_messages.h"
#include "tools/paginex/ask_overwrite.h"

void printUsage() {
    printText(stdout, "IMPORTEX " + std::string(kImportexVersion) +
                          " - contatti vCard e CSV nella rubrica di velmora\n\n");
    printText(stdout,
              "Aggiunge al file rubrica 120ASD12.RUB i contatti di un file vCard\n"
              "(2.1, 3.0, 4.0) o CSV (quello scritto da ELENTEX formato=csv).\n\n");
    printText(stdout, "Sintassi:\n\t\tIMPORTEX <sorgente> [path ARkiv]\n");
    printText(stdout, "esempio:\n\t\tIMPORTEX contatti.vcf C:\\Velmora\\ARkiv\n\n");
    printText(stdout,
              "Senza path la rubrica è quella di ARKIV nella directory corrente\n"
              "(o nella directory VELMORA_DIR, se è impostata).\n"_cp);
    // Without this flush a buffered stdout could show the usage after the error that usageError
    // writes to stderr.
    std::fflush(stdout);
}

void printHelp() {
    printUsage();
    printText(stdout, "\nOpzioni:\n");
    printText(stdout, kSharedSwitchesHelp);
    // The 255 is typed into the text, while the merge tests kMaxRecords, so the two must change
    // together.
    printText(stdout,
              "Le voci già presenti non sono aggiunte; la rubrica non supera 255 voci.\n"
              "Esce con 0, o con 1 se non ha potuto scrivere nulla.\n"_cp);
    std::fflush(stdout);
}

void printVersion() {
    std::printf("importex %s\n", std::string(kImportexVersion).c_str());
    std::fflush(stdout);
}
