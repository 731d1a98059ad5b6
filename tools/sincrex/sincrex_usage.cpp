/*
 * Prints the usage, help and version texts to stdout. The help begins with the usage and adds the
 * options, so the syntax is written in one place. Each function flushes before returning, which
 * keeps its text ahead of an error message the caller then writes to stderr.
 */
#include "tools/sincrex/sincrex_usage.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "tools/common/tool_messages.h"
#include "tools/paginex/ask_overwrite.h"

void printSincrexUsage() {
    printText(stdout, "SINCREX " + std::string(kSincrexVersion) +
                          " - il diario e la rubrica di velmora in una cartella vdir\n\n");
    printText(stdout,
              "Tiene uguali, nei due sensi, il diario (o la rubrica) e una cartella con\n"
              "un file .ics (o .vcf) per elemento, quella che vdirsyncer sincronizza con\n"
              "un server CalDAV (o CardDAV) e, da questo, col telefono.\n\n");
    printText(stdout,
              "Sintassi:\n\t\tSINCREX diario <cartella> [path ARkiv] [componente=vevent|vjournal]\n"
              "\t\tSINCREX rubrica <cartella> [path ARkiv]\n");
    printText(stdout, "esempio:\n\t\tSINCREX diario ~/.local/share/vdir/diario\n\n");
    // The literals with accented letters carry _cp; the plain ASCII ones do without it.
    printText(stdout,
              "Senza path l'ARKIV è quello della directory corrente (o della directory\n"
              "VELMORA_DIR, se è impostata).\n"_cp);
    std::fflush(stdout);
}

void printSincrexHelp() {
    printSincrexUsage();
    printText(stdout, "\nOpzioni:\n");
    // vevent as the default matches the journal flag, which starts as false when the arguments are
    // read.
    printText(stdout,
              "\tcomponente=vevent\tle pagine nuove come eventi di un giorno (predefinito);\n"
              "\tcomponente=vjournal\tle pagine nuove come voci di diario;\n");
    printText(stdout, kSharedSwitchesHelp);
    printText(stdout,
              "Scrive solo quello che è cambiato dall'ultima volta; se è cambiato da tutte\n"
              "e due le parti resta la versione di velmora e l'altra va fra le versioni\n"
              "precedenti. Una cartella mancante o vuota non cancella nulla.\n"
              "Esce con 0, o con 1 se qualcosa non si è potuto fare.\n"_cp);
    std::fflush(stdout);
}

void printSincrexVersion() {
    // A string_view need not end in a null, which %s requires, hence the copy.
    std::printf("sincrex %s\n", std::string(kSincrexVersion).c_str());
    std::fflush(stdout);
}
