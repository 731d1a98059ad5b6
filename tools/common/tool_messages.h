// What more than one tool says, in CP437: one text each, so that the tools read alike.
#pragma once

#include "platform/cp437.h"

inline constexpr const char* kOverwriteQuestion = "file già esistente.\nVuoi sovrascriverlo?"_cp;
inline constexpr const char* kCancelled = "operazione annullata.";
inline constexpr const char* kStoreFileRefused =
    "è l'indice o l'archivio del diario: operazione annullata."_cp;
inline constexpr const char* kReadFailed = "lettura fallita!";
inline constexpr const char* kDone = "O.K.";
inline constexpr const char* kMissingArgument = "\nhai omesso un parametro obbligatorio...\n";
inline constexpr const char* kBadCommandLine = "\nlinea di comando errata...\n";
// The shared switches as the help of elentex and importex lists them.
inline constexpr const char* kSharedSwitchesHelp =
    "\t-h, --help\tmostra questa pagina d'aiuto;\n"
    "\t--version\tmostra la versione.\n";
