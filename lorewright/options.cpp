// The command line after the input.

#include "options.h"

#include "reports.h"

#include <cstring>

// A C++ keyword (C++20's, the alternative tokens included) is no name of
// a namespace.
static bool isKeyword(const char *name)
{
    static const char *const KEYWORDS[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default",
        "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
        "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not",
        "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static", "static_assert",
        "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
        "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
        "xor", "xor_eq"};
    for (const char *keyword : KEYWORDS)
        if (strcmp(name, keyword) == 0)
            return true;
    return false;
}

OPTIONS_READ readOptions(int argc, char **argv, OPTIONS &options)
{
    options = OPTIONS();
    options.input = argv[1];
    for (int i = 2; i < argc; i++)
    {
        const char *const argument = argv[i];
        const char **named = strcmp(argument, "--source") == 0      ? &options.source
                             : strcmp(argument, "--namespace") == 0 ? &options.nspace
                             : strcmp(argument, "--report") == 0    ? &options.report
                                                                    : nullptr;
        if (named && i + 1 < argc)
            *named = argv[++i];
        else if (strcmp(argument, "--include-guard") == 0)
            options.guarded = true;
        else if (strcmp(argument, "--index") == 0)
            options.indexed = true;
        else if (argument[0] == '-' && argument[1] != 0)
            return OPTIONS_UNKNOWN;
    }
    if (options.nspace && (!isIdentifier(options.nspace) || isKeyword(options.nspace)))
        return OPTIONS_BAD_NAMESPACE;
    return OPTIONS_GOOD;
}
