// What elentex tells the user: the usage text and the messages that end a run.
#pragma once

// Banner and usage on the standard output.
void printUsage();
