// Names as the programs hold them, UTF-8 on every system, and as each
// system takes them.

#include "system.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
// Carries names between the UTF-8 held in char strings and the wide strings that Windows calls
// take. There, opening a file and making a path share one widening step, which turns a name that
// is not valid UTF-8 into an empty one; elsewhere the bytes pass through as they are. Arguments
// are rebuilt as UTF-8, and names can be escaped for a Make rule.
bool replace_widen(const char *name, wchar_t *into, int room)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, into, room) > 0;
}
std::wstring replace_wideName(const char *name)
{
    // UTF-8 never has fewer bytes than UTF-16 has units, so this is room enough with the
    // terminator.
    std::wstring wide(strlen(name) + 1, L'\0');
    if (!replace_widen(name, &wide[0], int(wide.size())))
        return L"";
    wide.resize(wcslen(wide.c_str()));
    return wide;
}
#endif

FILE *replace_openFile(const char *name, const char *mode)
{
#ifdef _WIN32
    return _wfopen(replace_wideName(name).c_str(), replace_wideName(mode).c_str());
#else
    return fopen(name, mode);
#endif
}

fs::path replace_path(const char *name)
{
#ifdef _WIN32
    return fs::path(replace_wideName(name));
#else
    return fs::path(name);
#endif
}

std::string replace_name(const fs::path &path)
{
#ifdef _WIN32
    return path.u8string();
#else
    return path.string();
#endif
}

char **replace_typedArguments(int &argc, char **argv)
{
#ifdef _WIN32
    // The console's own code page comes back when the run ends.
    static UINT console = 0;
    if ((_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) && (console = GetConsoleOutputCP()) != 0 && SetConsoleOutputCP(CP_UTF8))
        atexit([] { SetConsoleOutputCP(console); });
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return argv;
    // One block holds count + 1 pointers, the last one null, then the texts, each measured with
    // its terminator.
    size_t bytes = (size_t(count) + 1) * sizeof(char *);
    for (int i = 0; i < count; i++)
        bytes += size_t(WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr));
    char **typed = static_cast<char **>(malloc(bytes));   // kept to the end of the run
    char *text = typed ? reinterpret_cast<char *>(typed + count + 1) : nullptr;
    for (int i = 0; typed && i < count; i++)
    {
        typed[i] = text;
        const size_t room = bytes - size_t(text - reinterpret_cast<char *>(typed));   // what is left of the block
        text += WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text, int(room), nullptr, nullptr);
    }
    LocalFree(wide);
    if (!typed)
        return argv;
    typed[count] = nullptr;
    // Set only on success, so an early return leaves argc matching the argv it gives back.
    argc = count;
    return typed;
#else
    (void)argc;
    return argv;
#endif
}

std::string replace_makeName(const std::string &name)
{
    std::string made;
    for (size_t i = 0; i < name.size(); i++)
    {
        const char c = name[i];
        if (c == ' ' || c == '#')
        {
            // Backslashes before a blank or hash are doubled, then one more escapes it: one
            // backslash and a blank become three backslashes and a blank.
            for (size_t back = i; back > 0 && name[back - 1] == '\\'; back--)
                made += '\\';
            made += '\\';
        }
        if (c == '$')
            made += '$';
        made += c;
    }
    return made;
}
