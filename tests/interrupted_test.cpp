// The outputs are replaced whole or not at all, whatever ends a run: a
// signal at any moment, a closed or broken stream, a name that no file
// can take.  Each output is, afterwards, the old file or the whole new
// one, byte for byte.

#include "bitmap.h"
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using FILES = std::map<std::string, std::string>;

const char *const TILE_ARRAYS[] = {"master.pal.c",        "dungeon16_16.c",     "mini16_16.c",
                                   "minif16_16.c",        "alphabet_classic_8.c", "alphabet_brass_8.c",
                                   "alphabet_shadow_8.c", "alphabet_light_8.c", "alphabet_heavy_8.c",
                                   "sprite16_16.c",       "sprite.pal.c"};

FILES readAll(const fs::path &dir, const std::vector<std::string> &names)
{
    FILES files;
    for (const std::string &name : names)
        files[name] = fs::exists(dir / name) ? readFile(dir / name) : "(missing)";
    return files;
}

std::vector<std::string> arrays()
{
    return std::vector<std::string>(std::begin(TILE_ARRAYS), std::end(TILE_ARRAYS));
}

// The temporary files a run left: ".NAME.XXXXXX".
std::vector<std::string> temporaries(const fs::path &dir)
{
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.' && entry.path().filename() != ".stdout" &&
            entry.path().filename() != ".stderr")
            left.push_back(entry.path().filename().string());
    return left;
}

// Starts `program arguments...` in `dir` with its output thrown away.
pid_t start(const fs::path &dir, const std::string &program, const std::vector<std::string> &arguments)
{
    pid_t child = fork();
    if (child == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

double secondsOf(const fs::path &dir, const std::string &program, const std::vector<std::string> &arguments)
{
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start(dir, program, arguments), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " did not run whole";
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

struct KILLS
{
    int runs = 0, ended = 0, finished = 0;   // signals sent, runs they ended, runs that finished first
};

// Runs the program again and again in `dir`, each time ended by SIGINT,
// SIGTERM, SIGHUP or SIGKILL at a time spread over a whole run.  After
// each run every output is its `before` or its `after` bytes; after a
// signal that can be caught the outputs are one set, all old or all new,
// and no temporary file is left (SIGKILL may leave one, which is then
// removed, and may land inside the final renames).
KILLS killRepeatedly(const fs::path &dir, const std::string &program, const std::vector<std::string> &arguments,
                     const FILES &before, const FILES &after, int times)
{
    std::vector<std::string> names;
    for (const auto &output : before)
        names.push_back(output.first);
    // The times spread over the shortest whole run seen, which a run that
    // finishes before its signal shortens.
    double whole = secondsOf(dir, program, arguments);
    EXPECT_TRUE(readAll(dir, names) == after) << "a whole run writes the new outputs";
    for (const auto &[name, bytes] : before)
        writeFile(dir / name, bytes);

    const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    KILLS kills;
    for (int k = 0; k < times && !testing::Test::HasFailure(); k++)
    {
        const int signal = SIGNALS[k % 4];
        SCOPED_TRACE("run " + std::to_string(k) + ", signal " + std::to_string(signal));
        const auto began = std::chrono::steady_clock::now();
        const pid_t child = start(dir, program, arguments);
        std::this_thread::sleep_for(std::chrono::duration<double>(whole * (k + 0.5) / times));
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        kills.runs++;
        if (WIFSIGNALED(status))
        {
            EXPECT_EQ(WTERMSIG(status), signal) << "ended with the signal's own status";
            kills.ended++;
        }
        else
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            kills.finished++;
            whole = std::min(whole, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        }
        const FILES now = readAll(dir, names);
        for (const auto &[name, bytes] : now)
            EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name)) << name << " is neither the old nor the new file";
        if (signal != SIGKILL)
        {
            EXPECT_TRUE(now == before || now == after) << "the outputs are a mixed set";
        }
        const std::vector<std::string> left = temporaries(dir);
        if (signal != SIGKILL)
        {
            EXPECT_TRUE(left.empty()) << left.front() << " is left behind";
        }
        for (const std::string &name : left)
            fs::remove(dir / name);
        // Half the runs start again from the old outputs.
        if (k % 2 == 1)
            for (const auto &[name, bytes] : before)
                writeFile(dir / name, bytes);
    }
    return kills;
}

// An encyclopedia of about `bytes`, its text changed by `edition`.
std::string encyclopedia(size_t bytes, int edition)
{
    std::string text;
    for (int entry = 0; text.size() < bytes; entry++)
    {
        text += "BOOK" + std::to_string(entry % 13) + "::KEY" + std::to_string(entry) + " - Entry " +
                std::to_string(entry) + "\n";
        for (int line = 0; line < 30; line++)
            text += "    Edition " + std::to_string(edition) + " of a body line long enough to be joined to the next.\n";
        text += "\n";
    }
    return text;
}

class Interrupted : public TempDirTest
{
  protected:
    // The benchmark's large set, made once for all the tests.
    static fs::path large;

    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "wrights-large-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        large = pattern;
        const std::string command = shellQuoted(BENCH_GENERATE) + " tiles 16 " + shellQuoted(large.string());
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(large, ignored);
    }

    // The large set in the test's directory; with `other`, the first
    // alphabet drawn otherwise, so that the palette and arrays differ.
    void copyLargeSet(bool other)
    {
        for (const auto &entry : fs::directory_iterator(large))
            fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing);
        if (other)
        {
            std::string alphabet = readFile(dir / "alphabet_classic.bmp");
            for (size_t at = 54; at < alphabet.size(); at += 97)
                alphabet[at] = char(alphabet[at] ^ 0x80);
            writeFile(dir / "alphabet_classic.bmp", alphabet);
        }
    }
};
fs::path Interrupted::large;

TEST_F(Interrupted, LorewrightLeavesEveryOutputOldOrWhole)
{
    put("lore.txt", encyclopedia(30 << 20, 1));
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    const FILES before = readAll(dir, {"lore.cpp", "lore.h"});
    put("lore.txt", encyclopedia(30 << 20, 2) + "BOOK99::LAST - Last\n    A book more, so the header changes too.\n");
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    const FILES after = readAll(dir, {"lore.cpp", "lore.h"});
    ASSERT_TRUE(before.at("lore.cpp") != after.at("lore.cpp") && before.at("lore.h") != after.at("lore.h"));
    const KILLS kills = killRepeatedly(dir, BUILT_LOREWRIGHT, {"lore.txt"}, before, after, 24);
    std::cout << "lorewright: " << kills.runs << " runs signalled, " << kills.ended << " ended by the signal, "
              << kills.finished << " finished first\n";
    EXPECT_GT(kills.ended, kills.runs / 3) << "the signals came too late to test anything";
}

TEST_F(Interrupted, SheetwrightLeavesEveryArrayOldOrWhole)
{
    copyLargeSet(false);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    const FILES before = readAll(dir, arrays());
    copyLargeSet(true);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    const FILES after = readAll(dir, arrays());
    ASSERT_TRUE(before.at("alphabet_classic_8.c") != after.at("alphabet_classic_8.c"));
    const KILLS kills = killRepeatedly(dir, BUILT_SHEETWRIGHT, {}, before, after, 24);
    std::cout << "sheetwright: " << kills.runs << " runs signalled, " << kills.ended << " ended by the signal, "
              << kills.finished << " finished first\n";
    EXPECT_GT(kills.ended, kills.runs / 3) << "the signals came too late to test anything";
}

#ifdef BUILT_SHEETVIEW
TEST_F(Interrupted, SheetviewLeavesThePictureOldOrWhole)
{
    copyLargeSet(false);
    ASSERT_EQ(run(BUILT_SHEETVIEW).status, 0);
    const FILES before = readAll(dir, {"tileset.png"});
    copyLargeSet(true);
    ASSERT_EQ(run(BUILT_SHEETVIEW).status, 0);
    const FILES after = readAll(dir, {"tileset.png"});
    ASSERT_TRUE(before != after);
    const KILLS kills = killRepeatedly(dir, BUILT_SHEETVIEW, {}, before, after, 6);
    std::cout << "sheetview: " << kills.runs << " runs signalled, " << kills.ended << " ended by the signal, "
              << kills.finished << " finished first\n";
    EXPECT_GT(kills.ended, kills.runs / 3) << "the signals came too late to test anything";
}
#endif

// Some CI images limit every process's address space (ulimit -v): the
// threads' stacks and allocators must fit with the sheets, and a thread
// refused for it changes nothing.
TEST_F(Interrupted, SheetwrightConvertsTheLargeSetIn256MiBOfAddressSpace)
{
    copyLargeSet(false);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    const FILES unlimited = readAll(dir, arrays());
    for (const char *array : TILE_ARRAYS)
        fs::remove(dir / array);
    RUN limited = runIn(dir, BUILT_SHEETWRIGHT, "", false, "ulimit -v 262144; ");
    EXPECT_EQ(limited.status, 0) << limited.out << limited.err;
    EXPECT_TRUE(readAll(dir, arrays()) == unlimited) << "the same bytes as without the limit";
}

// How many descriptors past the three standard ones a program started
// from here inherits: those this process holds open without close-on-exec
// (a CI runner may pass some in).
static int inheritedDescriptors()
{
    int count = 0;
    for (int descriptor = 3; descriptor < 64; descriptor++)
    {
        const int flags = fcntl(descriptor, F_GETFD);
        count += flags != -1 && !(flags & FD_CLOEXEC);
    }
    return count;
}

// Every limit that a run on one processor survives, a run on all of them
// survives too: the same status, messages and bytes (taskset pins the one).
TEST_F(Interrupted, SheetwrightSurvivesOnAllProcessorsWhatItSurvivesOnOne)
{
    if (std::system("taskset -c 0 true 2>/dev/null && prlimit --nofile=64 true 2>/dev/null") != 0)
        GTEST_SKIP() << "taskset or prlimit is missing";
    copyLargeSet(false);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    const FILES unlimited = readAll(dir, arrays());
    // prlimit sets the limit on the program alone, not on the shell that
    // opens its streams.  The arrays on their way hold one descriptor for
    // their directory beside their temporary files; a descriptor the
    // runner passed in (and the program inherits) takes a number too.
    const int inherited = inheritedDescriptors();
    std::vector<std::string> limits = {"--as=94371840", "--as=115343360", "--as=146800640"};
    for (int files : {6, 7, 9})
        limits.push_back("--nofile=" + std::to_string(files + inherited));
    for (const std::string &limit : limits)
    {
        SCOPED_TRACE(limit);
        std::string outcomes[2];
        for (int pinned = 0; pinned < 2; pinned++)
        {
            for (const char *array : TILE_ARRAYS)
                fs::remove(dir / array);
            RUN run = runIn(dir, BUILT_SHEETWRIGHT, "", false,
                            "prlimit " + limit + (pinned ? " taskset -c 0 " : " "));
            outcomes[pinned] = std::to_string(run.status) + "\n" + run.out + run.err;
            if (run.status == 0)
            {
                EXPECT_TRUE(readAll(dir, arrays()) == unlimited) << "the same bytes as without the limit";
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]) << "all processors and one differ";
        EXPECT_EQ(outcomes[1].substr(0, 2), "0\n") << "one processor is not enough: " << outcomes[1];
    }
}

// ---------------------------------------------------------------------
// Streams and names that an output must not be lost to.
// ---------------------------------------------------------------------

class Streams : public TempDirTest
{
  public:
    // A shell command line run in the test's directory: its exit status.
    int shell(const std::string &command)
    {
        int status = std::system(("cd " + shellQuoted(dir.string()) + " && " + command).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void makeSheets() { ASSERT_EQ(shell(shellQuoted(MAKE_EXAMPLE_IMAGES) + " . >/dev/null"), 0); }
    // dungeon16 of 300 colours: 44 are lost, which is a warning only.
    void loseColours()
    {
        put("dungeon16.bmp", picture24(384, 192, [](int x, int y) {
                                 return uint32_t((y * 384 + x) / 246 % 300) * 0x000801u + 0x100000u;
                             }).bytes());
    }
};

const std::string MALFORMED_LORE = "B::K - N\n    A line.\nnot a title\n";

// A message that cannot be written fails the run, after the outputs are
// written, and it is said on the other stream; a closed stream is never
// taken by an output.
TEST_F(Streams, AMessageThatCannotBeWrittenFailsTheRun)
{
    put("lore.txt", MALFORMED_LORE);
    ASSERT_EQ(shell(shellQuoted(BUILT_LOREWRIGHT) + " lore.txt 2>/dev/null"), 0);
    const FILES lore = readAll(dir, {"lore.cpp", "lore.h"});
    makeSheets();
    loseColours();
    ASSERT_EQ(shell(shellQuoted(BUILT_SHEETWRIGHT) + " >/dev/null"), 0);
    const FILES tiles = readAll(dir, arrays());

    const std::string lorewright = shellQuoted(BUILT_LOREWRIGHT), sheetwright = shellQuoted(BUILT_SHEETWRIGHT);
    const struct
    {
        const char *what;
        std::string command;   // with the other stream to .said
        int status;
        std::string said;
    } cases[] = {
        {"lorewright, standard error closed", lorewright + " lore.txt 2>&- >.said", 251,
         "Unable to write the messages to standard error.\n"},
        {"lorewright, standard error full", lorewright + " lore.txt 2>/dev/full >.said", 251,
         "Unable to write the messages to standard error.\n"},
        {"lorewright, standard output and input closed: nothing to say", lorewright + " lore.txt <&- >&- 2>.said", 0,
         "Improper formatted line:\nnot a title"},
        {"sheetwright, standard output closed", sheetwright + " >&- 2>.said", 1,
         "Unable to write the messages to standard output.\n"},
        {"sheetwright, standard output full", sheetwright + " >/dev/full 2>.said", 1,
         "Unable to write the messages to standard output.\n"},
#ifdef BUILT_SHEETVIEW
        {"sheetview, standard output closed", shellQuoted(BUILT_SHEETVIEW) + " >&- 2>.said", 1,
         "Unable to write the messages to standard output.\n"},
#endif
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell(c.command), c.status);
        EXPECT_EQ(file(".said"), c.said);
        EXPECT_EQ(readAll(dir, {"lore.cpp", "lore.h"}), lore) << "the outputs are written, and hold no message";
        EXPECT_TRUE(readAll(dir, arrays()) == tiles) << "the arrays are written";
        fs::remove(dir / ".said");
        fs::remove(dir / "tileset.png");
        expectNoTemporaryFiles();
    }
}

// A reader that goes away: the broken pipe ends the run, and the outputs
// of the run before stay as they were.  Where the run was started with
// SIGPIPE ignored, it goes on and fails at the end.
TEST_F(Streams, ABrokenPipeCostsNoOutput)
{
    std::string many = "B::K - N\n    A line.\n";
    for (int line = 0; line < 200000; line++)
        many += "not a title line, told\n";
    put("many.txt", "B::K - N\n    The last good text.\n");
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "many.txt").status, 0);
    const FILES good = readAll(dir, {"many.cpp", "many.h"});
    put("many.txt", many);
    const std::string lorewright = shellQuoted(BUILT_LOREWRIGHT);

    EXPECT_EQ(shell("(" + lorewright + " many.txt --source many.txt 2>&1; echo $? >.status) | head -c 10 >/dev/null"), 0);
    EXPECT_EQ(file(".status"), "141\n") << "ended by SIGPIPE";
    EXPECT_EQ(readAll(dir, {"many.cpp", "many.h"}), good);

    EXPECT_EQ(shell("trap '' PIPE; (" + lorewright + " many.txt 2>&1 >.said; echo $? >.status) | head -c 10 >/dev/null"), 0);
    EXPECT_EQ(file(".status"), "251\n");
    EXPECT_EQ(file(".said"), "Unable to write the messages to standard error.\n");
    EXPECT_NE(readAll(dir, {"many.cpp", "many.h"}), good) << "the outputs are written";
    fs::remove(dir / ".status");
    fs::remove(dir / ".said");
    expectNoTemporaryFiles();
}

// A FIFO, a directory or a socket at an output name is refused at once,
// never opened (a FIFO would wait for a reader); a link to a file is
// followed, and stays a link.
TEST_F(Streams, AnOutputNameThatIsNotAFile)
{
    put("lore.txt", "B::K - N\n    A line.\n");
    makeSheets();
    const std::string timeout = "timeout 20 ";
    const struct
    {
        const char *what;
        std::string name;                       // made a FIFO first
        std::string command;
        int status;
        std::string out, err;
    } cases[] = {
        {"lorewright, a FIFO at the source", "lore.cpp", timeout + shellQuoted(BUILT_LOREWRIGHT) + " lore.txt", 254, "",
         "Unable to open lore.cpp for writing: it is not a regular file.\n"},
        {"lorewright, a FIFO at the header", "lore.h", timeout + shellQuoted(BUILT_LOREWRIGHT) + " lore.txt", 253, "",
         "Unable to open lore.h for writing: it is not a regular file.\n"},
        {"sheetwright, a FIFO at an array", "mini16_16.c", timeout + shellQuoted(BUILT_SHEETWRIGHT), 1,
         "Failure to write to mini16_16.c\n", ""},
#ifdef BUILT_SHEETVIEW
        {"sheetview, a FIFO at the picture", "tileset.png", timeout + shellQuoted(BUILT_SHEETVIEW), 1,
         "Unable to open tileset.png for writing: it is not a regular file.\n", ""},
#endif
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mkfifo((dir / c.name).c_str(), 0600), 0);
        EXPECT_EQ(shell(c.command + " >.out 2>.err"), c.status);
        EXPECT_EQ(file(".out"), c.out);
        EXPECT_EQ(file(".err"), c.err);
        EXPECT_TRUE(fs::is_fifo(dir / c.name));
        fs::remove(dir / c.name);
        fs::remove(dir / ".out");
        fs::remove(dir / ".err");
        expectNoTemporaryFiles();
    }
#ifdef BUILT_SHEETVIEW
    fs::create_directory(dir / "view.png");
    RUN view = run(BUILT_SHEETVIEW, "view.png");
    EXPECT_EQ(view.status, 1);
    EXPECT_EQ(view.out, "Unable to open view.png for writing: it is not a regular file.\n");
#endif

    // A link from an array's name to a sheet is refused: the art stays.
    const std::string sheet = file("dungeon16.bmp");
    fs::remove(dir / "master.pal.c");
    fs::create_symlink("dungeon16.bmp", dir / "master.pal.c");
    RUN toSheet = run(BUILT_SHEETWRIGHT);
    EXPECT_EQ(toSheet.status, 1);
    EXPECT_EQ(toSheet.out, "Failure to write to master.pal.c\n");
    EXPECT_TRUE(file("dungeon16.bmp") == sheet) << "the sheet was written over";

    // Links to files elsewhere: the files are written, the links stay.
    for (const char *array : TILE_ARRAYS)
        fs::remove(dir / array);
    fs::create_directory(dir / "elsewhere");
    put("elsewhere/kept.cpp", "old");
    fs::create_symlink("elsewhere/kept.cpp", dir / "lore.cpp");
    fs::create_symlink("elsewhere/made.h", dir / "lore.h");
    fs::create_symlink("elsewhere/master.pal.c", dir / "master.pal.c");
    EXPECT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    EXPECT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    for (const char *link : {"lore.cpp", "lore.h", "master.pal.c"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_NE(file("elsewhere/kept.cpp").find("glb_encyclopedia_entry_B_K"), std::string::npos);
    EXPECT_NE(file("elsewhere/made.h").find("NUM_ENCYCLOPEDIA_BOOKS 1"), std::string::npos);
    EXPECT_EQ(file("elsewhere/master.pal.c").substr(0, 38), "const unsigned short master_Palette[25");
    expectNoTemporaryFiles(dir / "elsewhere");
}

// An output whose bytes come out the same is not written again: its
// time stays, so nothing that includes it is built again.
TEST_F(Streams, AnUnchangedOutputKeepsItsTime)
{
    put("lore.txt", "B::K - N\n    A line.\n");
    makeSheets();
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    std::vector<std::string> outputs = arrays();
    outputs.push_back("lore.cpp");
    outputs.push_back("lore.h");
    const struct timeval long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string &name : outputs)
        ASSERT_EQ(utimes((dir / name).c_str(), long_ago), 0);
    auto timeOf = [&](const std::string &name) {
        struct stat status;
        EXPECT_EQ(stat((dir / name).c_str(), &status), 0);
        return status.st_mtime;
    };

    put("lore.txt", "B::K - N\n    Another line.\n");   // the source changes, the header does not
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    EXPECT_NE(timeOf("lore.cpp"), 1000000000) << "a changed output is replaced";
    EXPECT_NE(file("lore.cpp").find("Another line."), std::string::npos);
    for (const std::string &name : outputs)
        if (name != "lore.cpp")
        {
            EXPECT_EQ(timeOf(name), 1000000000) << name << " was written again";
        }

    // A shorter or a longer file is no longer the same.
    put("lore.h", file("lore.h") + "// more\n");
    put("sprite.pal.c", file("sprite.pal.c").substr(0, 100));
    ASSERT_EQ(run(BUILT_LOREWRIGHT, "lore.txt").status, 0);
    ASSERT_EQ(run(BUILT_SHEETWRIGHT).status, 0);
    EXPECT_EQ(file("lore.h").find("// more"), std::string::npos);
    EXPECT_EQ(file("sprite.pal.c").substr(file("sprite.pal.c").size() - 3), "};\n");
    expectNoTemporaryFiles();
}

// sheetwright tells a failed conversion by its status: 1 when it did not
// write all eleven arrays, 0 when it did, lost colours and left-out rows
// being warnings.
TEST_F(Streams, SheetwrightTellsAFailedConversionByItsStatus)
{
    makeSheets();
    const struct
    {
        const char *what;
        std::function<void(Streams &)> change;
        int status;
    } cases[] = {
        {"all written", [](Streams &) {}, 0},
        {"colours lost", [](Streams &t) { t.loseColours(); }, 0},
        {"rows left out",
         [](Streams &t) {
             t.put("sprite16.bmp", picture24(384, 40, [](int x, int) { return uint32_t(x % 7) * 0x101010u; }).bytes());
         },
         0},
        {"a sheet missing", [](Streams &t) { fs::remove(t.dir / "mini16.bmp"); }, 1},
        {"a sheet of the wrong size",
         [](Streams &t) { t.put("sprite16.bmp", picture24(384, 16, [](int, int) { return 0u; }).bytes()); }, 1},
        {"an array that cannot be written", [](Streams &t) { fs::create_directory(t.dir / "sprite.pal.c"); }, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        makeSheets();
        c.change(*this);
        EXPECT_EQ(run(BUILT_SHEETWRIGHT).status, c.status);
    }
}

}   // namespace
