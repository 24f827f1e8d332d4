// Helpers for the whole-program tests: a temporary directory per test,
// files in and out, and a run of a built program that captures its
// standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

struct RUN
{
    int status;       // the exit status, or 128 + the signal that ended it
    bool signalled;   // ended by a signal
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

// Feeds `bytes` into the FIFO at `path` from a process of its own, which
// is killed when the reader is done with it: a reader that never opens
// the FIFO, or stops early, cannot leave the test waiting.
class FIFOWRITER
{
  public:
    FIFOWRITER(const fs::path &path, const std::string &bytes)
    {
        writer = fork();
        if (writer != 0)
            return;
        int fifo = open(path.c_str(), O_WRONLY);
        for (size_t at = 0; fifo >= 0 && at < bytes.size();)
        {
            ssize_t wrote = write(fifo, bytes.data() + at, bytes.size() - at);
            if (wrote <= 0)
                break;
            at += size_t(wrote);
        }
        _exit(0);
    }
    ~FIFOWRITER() { finish(); }
    void finish()
    {
        if (writer <= 0)
            return;
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        writer = 0;
    }

  private:
    pid_t writer;
};

// What `action`, a call in this process, prints on standard output.
template <typename F>
std::string printedBy(F action)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    action();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// `text` as one word of the shell, whatever it holds: spaces and quotes
// in a path must not split it.
inline std::string shellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The program to test: the one this build made, or the one the environment
// variable names instead (a Windows build run under Wine, say).
inline std::string programUnderTest(const char *variable, const char *built)
{
    const char *other = std::getenv(variable);
    return other && *other ? other : built;
}

// True when the programs under test are Windows programs.  Wine gives them
// the full device, FIFOs and links those tests need, so only a test that
// needs what no Windows file name can hold is skipped.
inline bool testingWindowsBuild()
{
    for (const char *variable : {"WRIGHTS_LOREWRIGHT", "WRIGHTS_SHEETWRIGHT"})
    {
        std::string program = programUnderTest(variable, "");
        if (program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0)
            return true;
    }
    return false;
}

// Wine shows a Windows program no Unix link as a link: the program takes
// it for the file it stands in place of, and replaces it.  Tests of what
// a link at an output name leads to are left out against a Windows build.
inline bool linksAreSeen()
{
    return !testingWindowsBuild();
}

// A directory as /tmp is: sticky and writable by all.
inline void makeSharedDirectory(const fs::path &where)
{
    fs::create_directory(where);
    chmod(where.c_str(), 01777);
}

// A link at `link` to `target`, given to another user (nobody), as one
// planted in a shared directory would be; false where the test cannot
// give a file away (it does not run as root), and it should be skipped.
inline bool plantForeignLink(const fs::path &target, const fs::path &link)
{
    fs::create_symlink(target, link);
    return geteuid() == 0 && lchown(link.c_str(), 65534, 65534) == 0;
}

inline unsigned modeOf(const fs::path &name)
{
    struct stat status;
    return stat(name.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

// A fresh directory for one test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test
{
  public:
    fs::path dir;

    // Without a directory of its own a test would run in the current one,
    // writing there: the run ends at once instead, saying where it looked.
    void SetUp() override
    {
        std::error_code unknown;
        const fs::path temporary = fs::temp_directory_path(unknown);
        std::string pattern = ((unknown ? fs::path("/tmp") : temporary) / "wrights-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
        {
            const char *setting = getenv("TMPDIR");
            fprintf(stderr, "tests: cannot make a test directory in %s (TMPDIR is %s): %s\n",
                    (unknown ? fs::path("/tmp") : temporary).string().c_str(), setting ? setting : "not set",
                    strerror(errno));
            fflush(stderr);
            _exit(1);
        }
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string file(const std::string &name) const { return fromWine(readFile(dir / name)); }
    void put(const std::string &name, const std::string &bytes) const { writeFile(dir / name, bytes); }
    // A Windows program's messages end their lines in CR LF, as text on
    // Windows does; only its files must match the Linux build byte for byte.
    static std::string messages(std::string text)
    {
        if (!testingWindowsBuild())
            return text;
        size_t at = 0;
        while ((at = text.find("\r\n", at)) != std::string::npos)
            text.erase(at, 1);
        return text;
    }

    // Wine hands a Windows program its own path as Z:\dir\program, which
    // the banners quote; written back as the path typed here, the files
    // compare with what the Linux build writes.
    std::string fromWine(std::string text) const
    {
        static const std::string invocation = "\n// Automagically Generated by ";
        size_t at = text.find(invocation);
        if (!testingWindowsBuild() || at == std::string::npos || text.compare(at + invocation.size(), 2, "Z:") != 0)
            return text;
        at += invocation.size();
        size_t end = text.find('\n', at);
        std::string typed = text.substr(at + 2, end - at - 2);
        for (char &c : typed)
            if (c == '\\')
                c = '/';
        if (typed.rfind(dir.string() + "/", 0) == 0)
            typed = "./" + typed.substr(dir.string().size() + 1);
        return text.replace(at, end - at, typed);
    }

    bool has(const std::string &name) const { return fs::exists(fs::symlink_status(dir / name)); }

    // No temporary output (".NAME.XXXXXX") is left in `where`.
    void expectNoTemporaryFiles(const fs::path &where = {}) const
    {
        for (const auto &entry : fs::directory_iterator(where.empty() ? dir : where))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " is left behind";
    }

    // Runs `program arguments` in the test's directory with no standard
    // input: `program` is a path, quoted here; `arguments` are shell text.  When the program is one of the programs under test and
    // WRIGHTS_WRAPPER is set (to a valgrind command line, or wine), the
    // wrapper runs it.
    RUN run(const std::string &program, const std::string &arguments = "") const
    {
        return runIn(dir, program, arguments, true);
    }

    // The same with the shell's limit on the size of a file written, in
    // blocks of 512 bytes: a write past it fails as on a full disk.
    RUN runWithFileLimit(const std::string &program, const std::string &arguments, int blocks) const
    {
        return runIn(dir, program, arguments, true, "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; ");
    }

    // The same in `where`, and with no wrapper unless `wrappable`; `first`
    // is shell text that runs first (a limit, or variables for the program).
    RUN runIn(const fs::path &where, const std::string &program, const std::string &arguments, bool wrappable,
              const std::string &first = "") const
    {
        const char *wrapper = std::getenv("WRIGHTS_WRAPPER");
        // By any name: line breaks in a link's name aside.
        std::string name;
        for (char c : fs::path(program).stem().string())
            if (c != '\n' && c != '\r')
                name += c;
        bool wrapped = wrappable && wrapper && (name == "lorewright" || name == "sheetwright" || name == "sheetview");
        std::string command = "cd " + shellQuoted(where.string()) + " && " + first +
                              (wrapped ? std::string(wrapper) + " " : "") + shellQuoted(program) + " " + arguments +
                              " >.stdout 2>.stderr </dev/null";
        int status = std::system(command.c_str());
        RUN result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.signalled = WIFSIGNALED(status);
        result.out = messages(readFile(where / ".stdout"));
        result.err = messages(readFile(where / ".stderr"));
        fs::remove(where / ".stdout");
        fs::remove(where / ".stderr");
        return result;
    }
};
