// The directory a fuzz target works in: its own, under TMPDIR (or /tmp),
// made once and removed with all it holds when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string &fuzz_workdir(const char *name)
{
    static std::string dir;
    if (dir.empty())
    {
        const char *temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/" + name + "-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        dir = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}
