// What a run is asked for: the input, and the options before or after
// it, in any order.
#pragma once

#include <cstddef>

// The most sources --parts writes: more would cost the build more than
// it gains.
const size_t MOST_PARTS = 256;

struct OPTIONS
{
    const char *input = nullptr;
    const char *source = nullptr;      // --source NAME: problems told as NAME:LINE:, #line directives
    const char *nspace = nullptr;      // --namespace NAME: both outputs' declarations and tables inside it
    const char *report = nullptr;      // --report FILE: each problem as data, for a build step
    const char *outputDir = nullptr;   // --output-dir DIR: the outputs go there, not beside the input
    const char *name = nullptr;        // --name NAME: the outputs are NAME.h, NAME.cpp, ..., which the sources include
    const char *depfile = nullptr;     // --depfile FILE: a Make rule's depfile naming the input the run read
    const char *stamp = nullptr;       // --stamp FILE: replaced as the last act of a run that succeeded
    size_t parts = 1;                  // --parts N: the tables in N sources, NAME.cpp and NAME_2.cpp to NAME_N.cpp
    bool allBidi = false;              // --bidi any: every bidirectional control told, not only those that can hide text
    bool guarded = false;              // --include-guard
    bool indexed = false;              // --index
    bool strict = false;               // --strict: any problem reported fails the run, nothing put in place
};

enum OPTIONS_READ
{
    OPTIONS_GOOD,
    OPTIONS_UNKNOWN,          // an option of another name, or one without its name
    OPTIONS_BAD_NAMESPACE     // a namespace that would not compile
};

// The input is the first argument that is not an option; any later one
// is ignored, as it always was.
OPTIONS_READ readOptions(int argc, char **argv, OPTIONS &options);
