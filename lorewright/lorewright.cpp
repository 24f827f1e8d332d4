// lorewright: compiles a plain-text encyclopedia into constant C++ tables.
//
//     lorewright encyclopedia.txt
//
// writes encyclopedia.h and encyclopedia.cpp beside its input.  The game
// compiles them in and so carries its encyclopedia without a loader.
#include "options.h"
#include "replace.h"
#include "run.h"

#include <cstdio>
#include <cstring>

static const char USAGE[] =
    "Usage:\n"
    "\tlorewright encyclopedia.txt\n"
    "This will create encyclopedia.cpp and encyclopedia.h\n";
#ifndef WRIGHTS_VERSION
#define WRIGHTS_VERSION "1.0.0"
#endif
static const char VERSION[] = "lorewright " WRIGHTS_VERSION "\n";
static const char NOT_A_NAMESPACE[] = "The namespace %s is not a C++ identifier.\n";

int main(int argc, char **argv)
{
    replace_guardRun();
    argv = replace_typedArguments(argc, argv);
    if (argc <= 1)
    {
        fputs(USAGE, stderr);
        return STATUS_REFUSED;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--version") == 0)
    {
        fputs(strcmp(argv[1], "--version") == 0 ? VERSION : USAGE, stdout);
        return fflush(stdout) == 0 && !ferror(stdout) ? STATUS_DONE : STATUS_NOT_TOLD;
    }
    // Anything else typed is refused before a file is read or written.
    OPTIONS options;
    const OPTIONS_READ read = readOptions(argc, argv, options);
    if (read == OPTIONS_UNKNOWN)
        fputs(USAGE, stderr);
    if (read == OPTIONS_BAD_NAMESPACE)
        fprintf(stderr, NOT_A_NAMESPACE, options.nspace);
    if (read != OPTIONS_GOOD)
        return STATUS_REFUSED;
    const int status = lorewright_run(options, argv[0]);
    return replace_messagesTold(stderr, stdout) || status != STATUS_DONE ? status : STATUS_NOT_TOLD;
}
