// What a run is asked for: the input, and the options after it, in any
// order.
#pragma once

struct OPTIONS
{
    const char *input = nullptr;
    const char *source = nullptr;      // --source NAME: problems told as NAME:LINE:, #line directives
    const char *nspace = nullptr;      // --namespace NAME: both outputs' declarations and tables inside it
    const char *report = nullptr;      // --report FILE: each problem as data, for a build step
    bool allBidi = false;              // --bidi any: every bidirectional control told, not only those that can hide text
    bool guarded = false;              // --include-guard
    bool indexed = false;              // --index
};

enum OPTIONS_READ
{
    OPTIONS_GOOD,
    OPTIONS_UNKNOWN,          // an option of another name, or one without its name
    OPTIONS_BAD_NAMESPACE     // a namespace that would not compile
};

// Any argument after the input that is not an option is ignored, as it
// always was.
OPTIONS_READ readOptions(int argc, char **argv, OPTIONS &options);
