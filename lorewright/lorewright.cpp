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

// Turns the command line into one call of lorewright_run and an exit status. Help and version are
// answered from the first argument alone; anything else goes through readOptions, whose refusals
// end in STATUS_REFUSED before the run starts. The run's own status is then returned, except that
// a success whose messages could not be written becomes STATUS_NOT_TOLD.
static const char USAGE[] =
    "Usage:\n"
    "\tlorewright encyclopedia.txt\n"
    "This will create encyclopedia.cpp and encyclopedia.h\n";
// --help tells the options too, one line each, after the usage.
static const char OPTION_LINES[] =
    "Options, before or after the input:\n"
    "  --output-dir DIR   write the outputs in DIR instead of beside the input\n"
    "  --name NAME        name the outputs NAME.cpp, NAME.h, ... (the source includes NAME.h)\n"
    "  --source NAME      report each problem as NAME:LINE: and write #line directives\n"
    "  --report FILE      write each problem to FILE too, as KIND LINE MESSAGE\n"
    "  --strict           fail (status 250) on any problem reported, and put no output in place\n"
    "  --depfile FILE     write a Make depfile naming the input, for the stamp or else the source\n"
    "  --stamp FILE       replace FILE as the last act of a run that succeeded\n"
    "  --namespace NAME   put both outputs' tables inside namespace NAME\n"
    "  --include-guard    put the header inside an include guard\n"
    "  --index            also write NAME_index.h and NAME_index.cpp, lookups by key and name\n"
    "  --parts N          write the tables as N sources, NAME.cpp and NAME_2.cpp to NAME_N.cpp (1 to 256)\n"
    "  --bidi any         report every bidirectional control (default: unpaired, those that can hide text)\n"
    "  --help, -h         this text; --version: the version\n";
#ifndef WRIGHTS_VERSION
// A build may define its own; it must be a string literal, since VERSION joins it to its
// neighbours.
#define WRIGHTS_VERSION "1.0.0"
#endif
static const char VERSION[] = "lorewright " WRIGHTS_VERSION "\n";
static const char NOT_A_NAMESPACE[] = "The namespace %s is not a C++ identifier.\n";

int main(int argc, char **argv)
{
    replace_guardRun();
    // Done before any argument is read, so the tests below, readOptions and argv[0] all use the
    // same array.
    argv = replace_typedArguments(argc, argv);
    if (argc <= 1)
    {
        fputs(USAGE, stderr);
        return STATUS_REFUSED;
    }
    // Only the first place counts: in "lorewright in.txt --help" the option reaches readOptions,
    // which does not know it and refuses the line.
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--version") == 0)
    {
        if (strcmp(argv[1], "--version") == 0)
            fputs(VERSION, stdout);
        else
            fprintf(stdout, "%s%s", USAGE, OPTION_LINES);
        // stdout is buffered, so a full disk may show only at the flush; ferror catches a write
        // that failed earlier.
        return fflush(stdout) == 0 && !ferror(stdout) ? STATUS_DONE : STATUS_NOT_TOLD;
    }
    // Anything else typed is refused before a file is read or written.
    OPTIONS options;
    const OPTIONS_READ read = readOptions(argc, argv, options);
    if (read == OPTIONS_UNKNOWN)
        fputs(USAGE, stderr);
    // This result comes only when a namespace was given, so %s has a string to print.
    if (read == OPTIONS_BAD_NAMESPACE)
        fprintf(stderr, NOT_A_NAMESPACE, options.nspace);
    if (read != OPTIONS_GOOD)
        return STATUS_REFUSED;
    const int status = lorewright_run(options, argv[0]);
    // The messages are checked first, even after a failed run, but a failing status is returned as
    // it is.
    return replace_messagesTold(stderr, stdout) || status != STATUS_DONE ? status : STATUS_NOT_TOLD;
}
