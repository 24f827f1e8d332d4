// The command line: the input, and the options before or after it, in
// any order.

#include "options.h"

#include "reports.h"

#include <cstring>

// A count of parts, 1 to MOST_PARTS; 0 for anything else.
static size_t partsOf(const char *text)
{
    size_t parts = 0;
    for (const char *digit = text; *digit; digit++)
    {
        // Testing the size before each further digit keeps parts at 2569 or less (256 * 10 + 9),
        // so no length of digits can overflow it.
        if (*digit < '0' || *digit > '9' || parts > MOST_PARTS)
            return 0;
        parts = parts * 10 + size_t(*digit - '0');
    }
    // The last digit's result is tested only here: "1000" leaves the loop as 1000 and gives 0, as
    // do "0" and an empty text.
    return parts <= MOST_PARTS ? parts : 0;
}

// Fills the options in one pass, then checks them together, since an option may follow the input.
// The strings are pointers into argv, not copies, so argv must outlive them.
OPTIONS_READ readOptions(int argc, char **argv, OPTIONS &options)
{
    options = OPTIONS();
    for (int i = 1; i < argc; i++)
    {
        const char *const argument = argv[i];
        const char **named = strcmp(argument, "--source") == 0       ? &options.source
                             : strcmp(argument, "--namespace") == 0  ? &options.nspace
                             : strcmp(argument, "--report") == 0     ? &options.report
                             : strcmp(argument, "--output-dir") == 0 ? &options.outputDir
                             : strcmp(argument, "--name") == 0       ? &options.name
                             : strcmp(argument, "--depfile") == 0    ? &options.depfile
                             : strcmp(argument, "--stamp") == 0      ? &options.stamp
                                                                     : nullptr;
        // The next argument is taken whatever it looks like: "--name --strict" names the outputs
        // "--strict". A repeated option keeps its last value. One with nothing after it falls
        // through to the test for a leading '-' and is refused, as is --parts with a bad count.
        if (named && i + 1 < argc)
            *named = argv[++i];
        else if (strcmp(argument, "--bidi") == 0 && i + 1 < argc &&
                 (strcmp(argv[i + 1], "any") == 0 || strcmp(argv[i + 1], "unpaired") == 0))
            options.allBidi = strcmp(argv[++i], "any") == 0;
        else if (strcmp(argument, "--include-guard") == 0)
            options.guarded = true;
        else if (strcmp(argument, "--index") == 0)
            options.indexed = true;
        else if (strcmp(argument, "--strict") == 0)
            options.strict = true;
        else if (strcmp(argument, "--parts") == 0 && i + 1 < argc && (options.parts = partsOf(argv[i + 1])) != 0)
            i++;
        else if (argument[0] == '-' && argument[1] != 0)
            return OPTIONS_UNKNOWN;
        else if (!options.input)
            options.input = argument;
    }
    // An empty name or directory is refused like a missing input.
    if (!options.input || (options.name && !*options.name) || (options.outputDir && !*options.outputDir))
        return OPTIONS_UNKNOWN;
    // Tested last, so a missing input is told first; nspace stays set for the caller's message.
    if (options.nspace && (!isIdentifier(options.nspace) || isReservedName(options.nspace)))
        return OPTIONS_BAD_NAMESPACE;
    return OPTIONS_GOOD;
}
