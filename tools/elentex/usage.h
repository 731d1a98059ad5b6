// What elentex tells the user: the usage text and the messages that end a run.
#pragma once

// Banner and usage on the standard output (the text of "/?").
void printUsage();
// The usage and the options, for -h and --help.
void printHelp();
// Name and version, for --version.
void printVersion();
