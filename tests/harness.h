// Helpers for the whole-program tests: a temporary directory per test,
// files in and out, and a run of a built program that captures its
// standard output, standard error and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

struct RUN
{
    int status;
    std::string out;
    std::string err;
};

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh directory for one test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test
{
  public:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wrights-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string file(const std::string &name) const { return readFile(dir / name); }
    void put(const std::string &name, const std::string &bytes) const { writeFile(dir / name, bytes); }
    bool has(const std::string &name) const { return fs::exists(fs::symlink_status(dir / name)); }

    // Runs `program arguments` in the test's directory with no standard
    // input.  When the program is one of the two under test and
    // WRIGHTS_WRAPPER is set (to a valgrind command line, say), the wrapper
    // runs it.
    RUN run(const std::string &program, const std::string &arguments = "") const
    {
        const char *wrapper = std::getenv("WRIGHTS_WRAPPER");
        std::string name = fs::path(program).filename().string();
        bool wrapped = wrapper && (name == "lorewright" || name == "sheetwright");
        std::string command = "cd '" + dir.string() + "' && " + (wrapped ? std::string(wrapper) + " " : "") +
                              program + " " + arguments + " >.stdout 2>.stderr </dev/null";
        int status = std::system(command.c_str());
        RUN result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = file(".stdout");
        result.err = file(".stderr");
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return result;
    }
};
