// What importex tells the user about itself.
#pragma once

void printImportUsage();    // banner and usage ("/?")
void printImportHelp();     // the usage and the options (-h, --help)
void printImportVersion();  // --version
