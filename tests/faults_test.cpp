// Every request to the machine refused in turn: each program is run again
// and again with its Nth allocation, then its Nth thread start, made to
// fail (by the preloaded library faults.cpp), for every N until a run
// makes fewer requests than that.  Each run must end by itself, with
// either exactly the whole run's messages, status and files, or the
// memory message of where it ran out, and no output that could pass for
// a whole one.

#include "bitmap.h"
#include "harness.h"

#include <fstream>
#include <functional>
#include <map>
#include <regex>

namespace {

using FILES = std::map<std::string, std::string>;

// What a run left in the directory, inputs aside.
FILES outputs(const fs::path &dir, const std::function<bool(const std::string &)> &isInput)
{
    FILES files;
    for (const auto &entry : fs::directory_iterator(dir))
    {
        const std::string name = entry.path().filename().string();
        if (!isInput(name) && name != "mark")
            files[name] = readFile(entry.path());
    }
    return files;
}

struct OUTCOME
{
    RUN run;
    FILES files;
};

// What a refused request may lead to: true when `got` is one of the
// orderly ends that the whole run `whole` allows.
using ALLOWED = std::function<bool(const OUTCOME &got, const OUTCOME &whole)>;

class Faults : public TempDirTest
{
  protected:
    std::function<bool(const std::string &)> isInput = [](const std::string &) { return false; };

    void clearOutputs()
    {
        for (const auto &entry : fs::directory_iterator(dir))
            if (!isInput(entry.path().filename().string()))
                fs::remove_all(entry.path());
    }

    // The loader splits LD_PRELOAD at spaces, which the build's path may
    // hold: the library is preloaded through a link in the temporary
    // directory.
    std::string library()
    {
        const fs::path link = dir.parent_path() / (dir.filename().string() + "-faults.so");
        if (!fs::exists(fs::symlink_status(link)))
            fs::create_symlink(FAULTS_LIBRARY, link);
        return link.string();
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(dir.parent_path() / (dir.filename().string() + "-faults.so"), ignored);
        TempDirTest::TearDown();
    }

    OUTCOME runWith(const std::string &program, const std::string &arguments, const std::string &fault, long n)
    {
        clearOutputs();
        std::string preload;
        if (!fault.empty())
            preload = fault + "=" + std::to_string(n) + " WRIGHTS_FAIL_MARK=mark LD_PRELOAD=" + shellQuoted(library()) + " ";
        OUTCOME outcome;
        outcome.run = runIn(dir, program, arguments, false, preload);
        outcome.files = outputs(dir, isInput);
        return outcome;
    }

    // Fails each request of the kind `fault` in turn; returns how many
    // there were, and counts those whose refusal changed nothing.
    long failEachInTurn(const std::string &program, const std::string &arguments, const std::string &fault,
                        const ALLOWED &told, long &absorbed)
    {
        const OUTCOME whole = runWith(program, arguments, "", 0);
        absorbed = 0;
        long n = 1;
        for (;; n++)
        {
            SCOPED_TRACE(fault + "=" + std::to_string(n));
            const OUTCOME got = runWith(program, arguments, fault, n);
            const bool failed = has("mark");
            EXPECT_FALSE(got.run.signalled) << "ended by a signal:\n" << got.run.out << got.run.err;
            const bool same = got.run.status == whole.run.status && got.run.out == whole.run.out &&
                              got.run.err == whole.run.err && got.files == whole.files;
            absorbed += same && failed;
            if (!same)
            {
                EXPECT_TRUE(told(got, whole)) << "status " << got.run.status << "\n" << got.run.out << got.run.err;
            }
            if (!failed || HasFailure())
                break;
        }
        return n - 1;
    }

    void failEverything(const std::string &what, const std::string &program, const std::string &arguments,
                        const ALLOWED &told)
    {
        for (const char *fault : {"WRIGHTS_FAIL_ALLOCATION", "WRIGHTS_FAIL_THREAD"})
        {
            long absorbed = 0;
            long requests = failEachInTurn(program, arguments, fault, told, absorbed);
            std::cout << what << ", " << (fault == std::string("WRIGHTS_FAIL_THREAD") ? "thread starts" : "allocations")
                      << ": " << requests << ", " << absorbed << " absorbed, " << requests - absorbed << " told\n";
            if (fault == std::string("WRIGHTS_FAIL_THREAD"))
            {
                EXPECT_EQ(absorbed, requests) << "a thread that cannot start changes nothing";
            }
        }
    }
};

// The sheets as a build draws them, in either form.
void makeExampleSheets(const fs::path &dir, bool png)
{
    std::string command = shellQuoted(MAKE_EXAMPLE_IMAGES) + " " + shellQuoted(dir.string());
    if (png)
        command += " --png alphabet_classic alphabet_brass alphabet_shadow alphabet_light alphabet_heavy dungeon16 "
                   "mini16 minif16 sprite16";
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
}

bool isSheet(const std::string &name)
{
    return std::regex_match(name, std::regex("(alphabet_[a-z]+|dungeon16|mini16|minif16|sprite16)\\.(bmp|png)"));
}

bool matches(const std::string &text, const std::string &pattern)
{
    return std::regex_match(text, std::regex(pattern));
}

// The conversion stopped for want of memory: its one line, and nothing
// written.
bool conversionTold(const OUTCOME &got)
{
    const std::string load = "Not enough memory to load ([a-z0-9_]+\\.(bmp|png))\\.\nFailed to load \\1\n";
    const std::string convert = "Not enough memory to convert the tile sheets\\.\n";
    return matches(got.run.out, load + "|" + convert) && got.files.empty();
}

// One array file could not be written: it is told, and, the arrays being
// one set, none is written.
bool arrayTold(const OUTCOME &got, const OUTCOME &whole)
{
    std::smatch file;
    if (!std::regex_match(got.run.out, file, std::regex("Not enough memory to write ([a-z0-9_.]+)\\.\n")))
        return false;
    return whole.files.count(file[1].str()) == 1 && got.files.empty();
}

TEST_F(Faults, LorewrightEndsInOrderWhereverMemoryRunsOut)
{
    isInput = [](const std::string &name) { return name == "encyclopedia.txt"; };
    const ALLOWED told = [](const OUTCOME &got, const OUTCOME &) {
        return got.run.status == 252 && got.run.out.empty() &&
               got.run.err == "Not enough memory to compile encyclopedia.txt.\n" && got.files.empty();
    };
    fs::copy_file(EXAMPLES "/encyclopedia.txt", dir / "encyclopedia.txt");
    failEverything("lorewright, the example", BUILT_LOREWRIGHT, "encyclopedia.txt", told);
    failEverything("lorewright, the example in parts", BUILT_LOREWRIGHT, "encyclopedia.txt --parts 3 --index", told);

    // A larger input: the texts of its lines of tabs fill more than one
    // block.
    std::string large;
    for (int entry = 0; large.size() < (5u << 19); entry++)
    {
        large += "BOOK" + std::to_string(entry % 7) + "::KEY" + std::to_string(entry) + " - Entry\n";
        for (int line = 0; line < 40; line++)
            large += "    \tA body line long enough to run on into the next line of text.\n";
        for (int line = 0; line < 10; line++)
            large += "\n\t\t\t\t\t\t\t\t\t\t\tx\n";
    }
    put("encyclopedia.txt", large);
    failEverything("lorewright, 2.5 MB", BUILT_LOREWRIGHT, "encyclopedia.txt", told);
}

// The input cut short under the program, grown, or written over at the
// same size while it is read: the run is told as one whose input changed,
// with nothing written, never as a signal.
TEST_F(Faults, LorewrightTellsAnInputChangedWhileItIsRead)
{
    isInput = [](const std::string &name) { return name == "encyclopedia.txt"; };
    std::string text;
    for (int entry = 0; text.size() < 20000; entry++)
        text += "BOOK::KEY" + std::to_string(entry) + " - Entry\n    A line of its body.\n\n    Another.\n";
    for (long change : {1, 2, 3})
    {
        SCOPED_TRACE(change == 1 ? "cut short" : change == 2 ? "grown" : "written over at the same size");
        put("encyclopedia.txt", text);
        const OUTCOME got = runWith(BUILT_LOREWRIGHT, "encyclopedia.txt", "WRIGHTS_CHANGE_MAPPED", change);
        EXPECT_FALSE(got.run.signalled);
        EXPECT_EQ(got.run.status, 255);
        EXPECT_EQ(got.run.err, "Unable to read encyclopedia.txt: it changed while it was read.\n");
        EXPECT_EQ(got.files, FILES{});
        EXPECT_NE(readFile(dir / "encyclopedia.txt"), text) << "the file was not changed";
    }
}

// A signal taken by one thread while another creates a temporary file:
// the handler waits for the file being made, and removes it with the rest.
TEST_F(Faults, ASignalWhileAFileIsMadeLeavesNoFileBehind)
{
    isInput = [](const std::string &name) { return name == "lore.txt"; };
    put("lore.txt", "HERB::MINT - Mint\n    Cools.\n");
    const OUTCOME got = runWith(BUILT_LOREWRIGHT, "lore.txt", "WRIGHTS_SIGNAL_WHILE_CREATING", 1);
    EXPECT_EQ(got.run.status, 128 + SIGTERM);
    EXPECT_EQ(got.files, FILES{}) << "a temporary file was left behind";
}

TEST_F(Faults, SheetwrightEndsInOrderWhereverMemoryRunsOut)
{
    isInput = isSheet;
    const ALLOWED told = [](const OUTCOME &got, const OUTCOME &whole) {
        return got.run.status == 1 && got.run.err.empty() && (conversionTold(got) || arrayTold(got, whole));
    };
    makeExampleSheets(dir, false);
    failEverything("sheetwright, BMP sheets", BUILT_SHEETWRIGHT, "", told);
    // With the files a build rule asks for beside the arrays, written after
    // them: memory refused for one is told by its name, and every file
    // left is whole.
    const ALLOWED besideTold = [&](const OUTCOME &got, const OUTCOME &whole) {
        std::smatch file;
        if (!std::regex_search(got.run.out, file, std::regex("Not enough memory to write ([a-z0-9_.]+)\\.\n$")))
            return told(got, whole);
        for (const auto &left : got.files)
            if (whole.files.count(left.first) == 0 || whole.files.at(left.first) != left.second)
                return false;
        return got.run.status == 1 && whole.files.count(file[1].str()) == 1;
    };
    failEverything("sheetwright, the files beside the arrays", BUILT_SHEETWRIGHT,
                   "--describe set.txt --header tileset.h --depfile tiles.d --stamp tiles.stamp", besideTold);

    clearOutputs();
    for (const auto &entry : fs::directory_iterator(dir))
        fs::remove(entry.path());
    makeExampleSheets(dir, true);
    failEverything("sheetwright, PNG sheets", BUILT_SHEETWRIGHT, "", told);

    // Large enough to be read in bands, and cut and written, on threads.
    fs::remove(dir / "dungeon16.png");
    put("dungeon16.bmp", picture24(384, 4096, [](int x, int y) { return uint32_t((x * 7 + y) % 96) * 0x020101u; })
                             .bytes());
    failEverything("sheetwright, a large dungeon", BUILT_SHEETWRIGHT, "", told);
}

// Every close of a file written refused in turn, as a full disk refuses
// the last buffered bytes: the run names a file it could not write and
// fails, and of what it leaves, every file is one the whole run writes,
// whole; no temporary, no short file.
TEST_F(Faults, EveryProgramFailsAndLeavesNothingCutWhereAFileDoesNotClose)
{
    const ALLOWED told = [](const OUTCOME &got, const OUTCOME &whole) {
        std::smatch named;
        const std::string said = got.run.out + got.run.err;
        if (got.run.status == 0 || !std::regex_search(said, named, std::regex(R"((Unable to write|Failure to write to) ([^ \n]+?)\.?\n)")) ||
            whole.files.count(fs::path(named[2].str()).filename().string()) == 0)
            return false;
        for (const auto &file : got.files)
            if (whole.files.count(file.first) == 0 || whole.files.at(file.first) != file.second)
                return false;
        return true;
    };
    const struct
    {
        const char *what, *program, *arguments;
        bool sheets;
    } runs[] = {
        {"lorewright", BUILT_LOREWRIGHT, "encyclopedia.txt --report reports.txt --index", false},
        {"sheetwright", BUILT_SHEETWRIGHT, "--describe described.txt", true},
#ifdef BUILT_SHEETVIEW
        {"sheetview", BUILT_SHEETVIEW, "view.png --report view.txt", true},
#endif
    };
    for (const auto &r : runs)
    {
        SCOPED_TRACE(r.what);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        if (r.sheets)
        {
            isInput = isSheet;
            makeExampleSheets(dir, false);
        }
        else
        {
            isInput = [](const std::string &name) { return name == "encyclopedia.txt"; };
            fs::copy_file(EXAMPLES "/encyclopedia.txt", dir / "encyclopedia.txt");
        }
        long absorbed = 0;
        const long closes = failEachInTurn(r.program, r.arguments, "WRIGHTS_FAIL_CLOSE", told, absorbed);
        std::cout << r.what << ", closes of files written: " << closes << ", " << absorbed << " of them changing nothing\n";
        EXPECT_EQ(absorbed, 0) << "a close that failed went untold";
        EXPECT_GE(closes, 2) << "the run closed too few files for the test to mean anything";
    }
}

#ifdef BUILT_SHEETVIEW
TEST_F(Faults, SheetviewEndsInOrderWhereverMemoryRunsOut)
{
    isInput = isSheet;
    const ALLOWED told = [](const OUTCOME &got, const OUTCOME &) {
        return got.run.status == 1 && got.run.err.empty() &&
               (conversionTold(got) ||
                (matches(got.run.out, "([\\s\\S]*\n)?Not enough memory to draw tileset\\.png\\.\n") &&
                 got.files.empty()));
    };
    makeExampleSheets(dir, true);
    failEverything("sheetview, PNG sheets", BUILT_SHEETVIEW, "", told);
}
#endif

} // namespace
