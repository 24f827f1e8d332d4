// Whole-program tests of sheetwright: the nine images in a temporary
// directory, the eleven outputs read back and checked value by value.

#include "bitmap.h"
#include "harness.h"
#include "pngfile.h"

#ifdef WRIGHTS_PNG
#include <zlib.h>
#endif

#include <sys/stat.h>

#include <thread>

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

const std::string SHEETWRIGHT = programUnderTest("WRIGHTS_SHEETWRIGHT", BUILT_SHEETWRIGHT);

const char *const ALPHABETS[] = {"alphabet_classic", "alphabet_brass", "alphabet_shadow", "alphabet_light",
                                 "alphabet_heavy"};

struct Image
{
    std::string name;   // without ".bmp"
    int width, height;
    bool master;        // cut with the master palette, else with the sprite palette
    int tile;           // 8 or 16
};

std::vector<Image> standardImages()
{
    std::vector<Image> images;
    for (const char *a : ALPHABETS)
        images.push_back({a, 80, 88, true, 8});
    images.push_back({"dungeon16", 384, 192, true, 16});
    images.push_back({"mini16", 384, 64, true, 16});
    images.push_back({"minif16", 384, 64, true, 16});
    images.push_back({"sprite16", 384, 32, false, 16});
    return images;
}

// A handful of colours per image, exact in 15 bits; the first alphabet and
// the sprites use key green too.
uint32_t colourOf(size_t image, int x, int y)
{
    int shade = (x / 3 + y / 5 + int(image) * 2) % 10;
    if ((image == 0 || image == 8) && shade == 7)
        return 0x00FF00;
    return uint32_t(shade * 8) << 16 | uint32_t(image * 24) << 8 | uint32_t((x + y) % 2 * 128);
}

unsigned short packed(uint32_t rgb)
{
    return static_cast<unsigned short>((rgb >> 19 & 31) | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31) << 10);
}

// The values of a generated array file, after checking its head line.
std::vector<unsigned> arrayValues(const std::string &text, const std::string &type, const std::string &name,
                                  size_t count)
{
    std::string head = "const " + type + " " + name + "[" + std::to_string(count) + "] = {\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    std::vector<unsigned> values;
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
        values.push_back(unsigned(std::stoul(text.substr(at + 2, 4), nullptr, 16)));
    EXPECT_EQ(values.size(), count);
    EXPECT_EQ(text.substr(text.size() - 3), "};\n");
    return values;
}

// Picture position of tile byte i, from the tile order alone.
std::pair<int, int> pixelOfTileByte(size_t i, int width, int tile)
{
    if (tile == 8)
    {
        size_t t = i / 64, perband = width / 8;
        return {int(t % perband * 8 + i % 8), int(t / perband * 8 + i % 64 / 8)};
    }
    size_t cell = i / 256, perband = width / 16, q = i % 256 / 64;
    return {int(cell % perband * 16 + q % 2 * 8 + i % 8), int(cell / perband * 16 + q / 2 * 8 + i % 64 / 8)};
}

const char *const TILE_ARRAYS[] = {"master.pal.c",        "dungeon16_16.c",     "mini16_16.c",
                                   "minif16_16.c",        "alphabet_classic_8.c", "alphabet_brass_8.c",
                                   "alphabet_shadow_8.c", "alphabet_light_8.c", "alphabet_heavy_8.c",
                                   "sprite16_16.c",       "sprite.pal.c"};

class Sheetwright : public TempDirTest
{
  protected:
    std::vector<Image> images = standardImages();

    // Another `variant` draws each image shifted that many columns.
    void writeImages(int variant = 0)
    {
        for (size_t i = 0; i < images.size(); i++)
        {
            const Image &image = images[i];
            put(image.name + ".bmp",
                picture24(image.width, image.height, [&](int x, int y) { return colourOf(i, x + variant, y); }).bytes());
        }
    }
    Image &image(const std::string &name)
    {
        for (Image &i : images)
            if (i.name == name)
                return i;
        throw std::runtime_error(name);
    }
    // Only the inputs are in the directory: nothing was written.
    void expectNothingWritten()
    {
        for (const auto &entry : fs::directory_iterator(dir))
            EXPECT_TRUE(entry.path().extension() == ".bmp" || entry.path().extension() == ".png") << entry.path();
    }
    RUN convert() { return run(SHEETWRIGHT); }
    // Converts the images and checks that every tile byte, through its
    // palette, is the colour of its pixel.
    void expectTilesRebuildEveryImage(const std::string &told = "")
    {
        writeImages();
        RUN run = convert();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, told);
        EXPECT_EQ(run.err, "");

        std::vector<unsigned> master = arrayValues(file("master.pal.c"), "unsigned short", "master_Palette", 256);
        std::vector<unsigned> sprite = arrayValues(file("sprite.pal.c"), "unsigned short", "sprite_Palette", 256);
        EXPECT_EQ(std::vector<unsigned>(master.begin(), master.begin() + 4), (std::vector<unsigned>{0, 0x421F, 0x43FF, 0x43F0}));
        EXPECT_EQ(sprite[0], 0u);
        for (size_t i = 0; i < images.size(); i++)
        {
            const Image &image = images[i];
            SCOPED_TRACE(image.name);
            std::string output = image.name + (image.tile == 8 ? "_8.c" : "_16.c");
            size_t count = size_t(image.width) * image.height;
            std::vector<unsigned> tiles = arrayValues(file(output), "unsigned char", image.name + "_Tiles", count);
            const std::vector<unsigned> &palette = image.master ? master : sprite;
            const size_t whole = size_t(image.height / image.tile) * image.width * image.tile;
            for (size_t b = 0; b < tiles.size(); b++)
            {
                if (b >= whole)
                {
                    ASSERT_EQ(tiles[b], 0u) << "byte " << b << " of a partial band";
                    continue;
                }
                auto [x, y] = pixelOfTileByte(b, image.width, image.tile);
                uint32_t rgb = colourOf(i, x, y);
                if (rgb == 0x00FF00)
                    ASSERT_EQ(palette[tiles[b]], 0u) << "key green reads 0";
                else
                    ASSERT_EQ(palette[tiles[b]], packed(rgb)) << "byte " << b << " at " << x << "," << y;
            }
        }
    }

};

TEST_F(Sheetwright, WritesTilesThatRebuildEveryImage)
{
    expectTilesRebuildEveryImage();
}

TEST_F(Sheetwright, ReadsAndCutsLargeImagesInBandsAlike)
{
    // Over 4 MB of rows is read in bands, and over 42 bands of cells are
    // cut in parts, side by side; a partial band stays 0, and is told.
    image("dungeon16").height = 4104;
    image("mini16").height = image("minif16").height = 800;
    expectTilesRebuildEveryImage(
        "dungeon16.bmp: rows 4096 to 4103 are not a whole band of 16 rows; they are left out of the tiles.\n");
}

// Help and the version are answered, and anything but its two options,
// each once with its value, is refused before a sheet is read or an
// array written.
TEST_F(Sheetwright, AnswersHelpAndVersionAndRefusesAnyOtherArgument)
{
    writeImages();
    const std::string usage =
        "Usage: sheetwright [--sheets DIR] [--output-dir DIR] [--arrays classic|strings] [--describe FILE]\n"
        "                   [--header FILE [--namespace NAME]] [--depfile FILE] [--stamp FILE] [--strict]\n"
        "Converts the nine tile sheets in the current directory into eleven C arrays there.\n"
        "--sheets DIR reads the sheets from DIR; --output-dir DIR writes the arrays to DIR.\n"
        "--arrays strings writes the tile arrays' bytes as string literals, which GCC and\n"
        "Clang compile many times faster than the classic list of numbers (not for MSVC).\n"
        "--describe FILE also writes FILE: each sheet's size and cells, each palette's\n"
        "transparent entry, one line each, for a build step to read.\n"
        "--header FILE also writes FILE, a header that declares the arrays and gives each\n"
        "sheet's size and cells as macros; --namespace NAME puts NAME_ before its names.\n"
        "--depfile FILE writes a Make depfile of the sheets read, for the stamp or else\n"
        "master.pal.c; --stamp FILE replaces FILE as the last act of a run that succeeded.\n"
        "--strict writes nothing (status 3) where colours are lost or rows left out.\n";
    const struct
    {
        const char *arguments;
        int status;
        std::string out, err;
    } cases[] = {
        {"--help", 0, usage, ""},          {"-h", 0, usage, ""},          {"--version", 0, "sheetwright 1.0.0\n", ""},
        {"--help extra", 2, "", usage},     {"dungeon16.bmp", 2, "", usage}, {"-v", 2, "", usage},
        {"--describe", 2, "", usage},       {"--describe a b", 2, "", usage},
        {"--arrays", 2, "", usage},         {"--arrays numbers", 2, "", usage},
        {"--arrays strings --arrays classic", 2, "", usage},
        {"--describe a --describe b", 2, "", usage},
        {"--arrays strings --help", 2, "", usage},
        {"--namespace tiles", 2, "", usage},   // a namespace is the header's
        {"--sheets", 2, "", usage},         {"--sheets ''", 2, "", usage},
        {"--strict --strict", 2, "", usage},
        {"--header tileset.h --namespace 9tiles", 1, "The namespace 9tiles is not a C identifier.\n", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.arguments);
        RUN run = this->run(SHEETWRIGHT, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(messages(run.out), c.out);
        EXPECT_EQ(messages(run.err), c.err);
        EXPECT_FALSE(has("master.pal.c"));
    }
}

// The tile arrays as string literals hold, compiled as C by GCC and by
// Clang under a strict game's warnings (less the three the build step
// turns off for them), the very bytes of the classic arrays, which stay
// the default, byte for byte; the palettes keep the classic form.  A
// program linked with both forms compares every array; for the Windows
// (MinGW) and ARM64 cross compilers, where they are, each array's object
// holds the same constant bytes in both forms.
TEST_F(Sheetwright, WritesArraysOfStringsThatHoldTheClassicBytes)
{
    struct COMPILER
    {
        const char *compiler, *objcopy, *section;   // objcopy: a cross compiler's, whose programs do not run here
    };
    const COMPILER known[] = {{"cc", nullptr, nullptr},
                 {"clang", nullptr, nullptr},
                 {"x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-objcopy", ".rdata"},
                 {"aarch64-linux-gnu-gcc", "aarch64-linux-gnu-objcopy", ".rodata"}};
    std::vector<COMPILER> compilers;
    for (const auto &compiler : known)
        if (run(compiler.compiler, "--version").status == 0)
            compilers.push_back(compiler);
    if (compilers.empty())
        GTEST_SKIP() << "no C compiler to build the arrays with";
    const struct
    {
        const char *set;
        int variant, dungeonHeight;
    } sets[] = {{"the standard set", 0, 192}, {"shifted, another palette", 5, 192}, {"a dungeon of 200 rows", 2, 200}};
    for (const auto &set : sets)
    {
        SCOPED_TRACE(set.set);
        image("dungeon16").height = set.dungeonHeight;
        writeImages(set.variant);
        ASSERT_EQ(run(SHEETWRIGHT).status, 0);
        std::vector<std::string> byDefault;
        for (const char *array : TILE_ARRAYS)
            byDefault.push_back(file(array));
        ASSERT_EQ(run(SHEETWRIGHT, "--arrays classic").status, 0);
        fs::create_directories(dir / "classic");
        std::string check = "#include <stdio.h>\n#include <string.h>\nint main(void)\n{\n    int differ = 0;\n";
        std::string renames;
        for (size_t i = 0; i < std::size(TILE_ARRAYS); i++)
        {
            const std::string classic = file(TILE_ARRAYS[i]);
            EXPECT_EQ(classic, byDefault[i]) << TILE_ARRAYS[i];
            fs::rename(dir / TILE_ARRAYS[i], dir / "classic" / TILE_ARRAYS[i]);
            const std::string head = classic.substr(0, classic.find(" = {\n"));   // const TYPE NAME[COUNT]
            const size_t bracket = head.find('['), space = head.rfind(' ', bracket);
            const std::string name = head.substr(space + 1, bracket - space - 1);
            check = "extern " + head + ";\nextern " + head.substr(0, space + 1) + "classic_" + head.substr(space + 1) +
                    ";\n" + check;
            check += "    if (memcmp(" + name + ", classic_" + name + ", sizeof " + name + ") != 0)\n" +
                     "        differ = puts(\"" + name + " differs\");\n";
            renames += " -D" + name + "=classic_" + name;
        }
        check += "    return differ != 0;\n}\n";
        put("check.c", check);
        ASSERT_EQ(run(SHEETWRIGHT, "--arrays strings").status, 0);
        EXPECT_EQ(file("master.pal.c"), byDefault[0]);
        EXPECT_NE(file("dungeon16_16.c"), byDefault[1]);
        for (const auto &c : compilers)
        {
            const std::string compiler = c.compiler;
            SCOPED_TRACE(compiler);
            const std::string strict = " -std=c99 -Wall -Wextra -Wpedantic -Werror ";
            std::string objects;
            for (const char *array : TILE_ARRAYS)
            {
                const std::string name = fs::path(array).stem().string();
                RUN built = run(compiler, strict + "-Wno-overlength-strings -c -o " + name + ".o " + array);
                EXPECT_EQ(built.status, 0) << built.err;
                built = run(compiler, strict + renames + " -c -o classic_" + name + ".o classic/" + array);
                EXPECT_EQ(built.status, 0) << built.err;
                objects += " " + name + ".o classic_" + name + ".o";
                if (!c.objcopy)
                    continue;
                for (const std::string &object : {name, "classic_" + name})
                    EXPECT_EQ(run(c.objcopy, std::string("-O binary --only-section=") + c.section + " " + object +
                                                 ".o " + object + ".bytes")
                                  .status,
                              0);
                EXPECT_TRUE(file(name + ".bytes") == file("classic_" + name + ".bytes")) << array;
                EXPECT_FALSE(file(name + ".bytes").empty()) << array;
            }
            if (c.objcopy)
                continue;
            RUN linked = run(compiler, strict + "-o check check.c" + objects);
            ASSERT_EQ(linked.status, 0) << linked.err;
            RUN checked = run("./check");
            EXPECT_EQ(checked.status, 0);
            EXPECT_EQ(checked.out, "");
        }
        fs::remove_all(dir / "classic");
    }
}

// An output whose bytes are already there is left as it was, the very
// file with its time (nothing that includes it is built again, and a
// build step relies on it); any other difference, a byte more at the end
// included, is replaced by the whole array.
TEST_F(Sheetwright, ReplacesOnlyTheArraysWhoseBytesDiffer)
{
    writeImages();
    ASSERT_EQ(run(SHEETWRIGHT).status, 0);
    const std::string array = file("dungeon16_16.c");
    const struct
    {
        const char *change;
        std::string before;
        bool kept;
    } cases[] = {
        {"the same bytes", array, true},
        {"a byte more at the end", array + "x", false},
        {"a byte less at the end", array.substr(0, array.size() - 1), false},
        {"one byte other", std::string(array).replace(100, 1, "#"), false},
        {"empty", "", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.change);
        put("dungeon16_16.c", c.before);
        struct stat was = {};
        ASSERT_EQ(stat((dir / "dungeon16_16.c").c_str(), &was), 0);
        ASSERT_EQ(run(SHEETWRIGHT).status, 0);
        struct stat now = {};
        ASSERT_EQ(stat((dir / "dungeon16_16.c").c_str(), &now), 0);
        EXPECT_TRUE(file("dungeon16_16.c") == array);
        EXPECT_EQ(now.st_ino == was.st_ino && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
                      now.st_mtim.tv_sec == was.st_mtim.tv_sec,
                  c.kept);
    }
}

// A temporary file that a killed run left beside an output is removed by
// the next run: this user's regular file, a minute old, that no run holds
// locked.  One being written, a fresh one, a link and another user's stay.
TEST_F(Sheetwright, RemovesTheTemporaryFilesThatKilledRunsLeft)
{
    if (testingWindowsBuild())
        GTEST_SKIP() << "no locks or owners to tell by on Windows";
    writeImages();
    const struct
    {
        const char *name;
        bool old, locked, link, foreign, removed;
    } cases[] = {
        {".master.pal.c.aB3dE9", true, false, false, false, true},
        {".sprite16_16.c.Qq0000", true, false, false, false, true},
        {".mini16_16.c.fresh1", false, false, false, false, false},
        {".dungeon16_16.c.Locked", true, true, false, false, false},
        {".sprite.pal.c.LinkTo", true, false, true, false, false},
        {".minif16_16.c.NotMin", true, false, false, true, false},
        {".master.pal.c.toolong7", true, false, false, false, false},
    };
    put("victim", "kept");
    for (const auto &c : cases)
    {
        if (c.link)
            fs::create_symlink(dir / "victim", dir / c.name);
        else
            put(c.name, "left by a killed run");
        if (c.old)
        {
            ASSERT_EQ(run("touch", std::string("-h -d '2 minutes ago' ") + c.name).status, 0);
        }
        if (c.foreign && (geteuid() != 0 || lchown((dir / c.name).c_str(), 65534, 65534) != 0))
            continue;   // only root can give a file away
        if (c.locked)
        {
            ASSERT_EQ(run("sh", std::string("-c 'flock -x ") + c.name + " sleep 4 & sleep 0.3'").status, 0);
        }
    }
    EXPECT_EQ(convert().status, 0);
    for (const auto &c : cases)
        if (!c.foreign || geteuid() == 0)
        {
            EXPECT_EQ(has(c.name), !c.removed) << c.name;
        }
    EXPECT_EQ(file("victim"), "kept");
}

// --describe: each sheet's size as converted and its whole cells (a
// partial band counts none), each palette's transparent entry, after the
// arrays; a description that cannot be written fails the run.
TEST_F(Sheetwright, DescribesTheSetForABuildStep)
{
    image("dungeon16").height = 200;   // 12 whole bands and 8 rows more
    image("alphabet_classic").height = image("alphabet_brass").height = image("alphabet_shadow").height =
        image("alphabet_light").height = image("alphabet_heavy").height = 96;
    writeImages();
    RUN run = this->run(SHEETWRIGHT, "--describe set.txt");
    EXPECT_EQ(run.status, 0) << run.out;
    std::string expected;
    for (const char *alphabet : ALPHABETS)
        expected += std::string("sheet ") + alphabet + " 80 96 8 120\n";
    expected += "sheet dungeon16 384 200 16 288\nsheet mini16 384 64 16 96\nsheet minif16 384 64 16 96\n"
                "sheet sprite16 384 32 16 48\n";
    // The transparent entry is the one that key green's pixels (21, 0) of
    // alphabet_classic and (3, 0) of sprite16 were cut to: byte 133 of
    // the one, byte 3 of the other.
    const unsigned master = arrayValues(file("alphabet_classic_8.c"), "unsigned char", "alphabet_classic_Tiles", 80 * 96)[133];
    const unsigned sprite = arrayValues(file("sprite16_16.c"), "unsigned char", "sprite16_Tiles", 384 * 32)[3];
    EXPECT_NE(master, 0u);
    expected += "palette master " + std::to_string(master) + "\npalette sprite " + std::to_string(sprite) + "\n";
    EXPECT_EQ(file("set.txt"), expected);
    put("sprite16.bmp", picture24(384, 32, [](int, int) { return 0x102030u; }).bytes());
    EXPECT_EQ(this->run(SHEETWRIGHT, "--describe set.txt").status, 0);
    EXPECT_NE(file("set.txt").find("\npalette sprite -1\n"), std::string::npos) << "no key green, no entry";

    fs::remove(dir / "set.txt");
    fs::create_directory(dir / "set.txt");
    run = this->run(SHEETWRIGHT, "--describe set.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "dungeon16.bmp: rows 192 to 199 are not a whole band of 16 rows; they are left out of the tiles.\n"
                       "Failure to write to set.txt\n");
}

// The description never takes a sheet's place or an array's, by any
// spelling or link: refused before anything is read or written.
TEST_F(Sheetwright, NeverWritesItsDescriptionOverASheetOrAnArray)
{
    const struct
    {
        const char *what;
        std::string name;
        std::string told;
        const char *link;   // a link of that name to this file
    } cases[] = {
        {"a sheet", "dungeon16.bmp", "Unable to write dungeon16.bmp: it is one of the sheets.\n", nullptr},
        {"the other form of a sheet, not there", "mini16.png", "Unable to write mini16.png: it is one of the sheets.\n",
         nullptr},
        {"an array, spelled another way", "./master.pal.c", "Unable to write ./master.pal.c: it is one of the arrays.\n",
         nullptr},
        {"a link to an array", "set.txt", "Unable to write set.txt: it is one of the arrays.\n", "sprite16_16.c"},
        {"a link to a sheet", "set.txt", "Unable to write set.txt: it is one of the sheets.\n", "sprite16.bmp"},
    };
    writeImages();
    ASSERT_EQ(run(SHEETWRIGHT, "").status, 0);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.link && !linksAreSeen())
            continue;
        fs::remove(dir / "set.txt");
        if (c.link)
            fs::create_symlink(c.link, dir / "set.txt");
        std::map<std::string, std::string> before;
        for (const auto &entry : fs::directory_iterator(dir))
            before[entry.path().filename().string()] = readFile(entry.path());
        RUN run = this->run(SHEETWRIGHT, "--describe " + c.name);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.told);
        std::map<std::string, std::string> after;
        for (const auto &entry : fs::directory_iterator(dir))
            after[entry.path().filename().string()] = readFile(entry.path());
        EXPECT_EQ(after, before) << "nothing written, nothing changed";
    }
}

// SHEETWRIGHT_MAX_PIXELS is a whole number of pixels from 1 to 2^31 - 1,
// or it is refused before a sheet is read: a sign or a space is not
// taken, and a number past the range does not wrap round to a larger
// limit.
TEST_F(Sheetwright, TakesAPixelLimitOnlyInItsRange)
{
    writeImages();
    for (const char *setting : {"-1", "0", "2147483648", "18446744073709551617", " 5", "5x", "1e9"})
    {
        SCOPED_TRACE(setting);
        RUN run = runIn(dir, SHEETWRIGHT, "", true, std::string("SHEETWRIGHT_MAX_PIXELS=") + shellQuoted(setting) + " ");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "SHEETWRIGHT_MAX_PIXELS must be a whole number of pixels from 1 to 2147483647.\n");
        expectNothingWritten();
    }
    RUN run = runIn(dir, SHEETWRIGHT, "", true, "SHEETWRIGHT_MAX_PIXELS=20000 ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "dungeon16.bmp claims 384 x 192 pixels, more than the limit of 20000; a sheet that large would make "
                       "a C array of 73728 bytes.\n"
                       "mini16.bmp claims 384 x 64 pixels, more than the limit of 20000; a sheet that large would make "
                       "a C array of 24576 bytes.\n"
                       "minif16.bmp claims 384 x 64 pixels, more than the limit of 20000; a sheet that large would make "
                       "a C array of 24576 bytes.\n"
                       "Failed to load dungeon16.bmp\nFailed to load mini16.bmp\nFailed to load minif16.bmp\n");
    expectNothingWritten();
    EXPECT_EQ(runIn(dir, SHEETWRIGHT, "", true, "SHEETWRIGHT_MAX_PIXELS=2147483647 ").status, 0);
}

TEST_F(Sheetwright, TellsTheElevenFilesInTheirOrder)
{
    // The files may be written side by side, but a file that cannot be
    // written is told in the order of writing: here, all of them.
    writeImages();
    const char *order[] = {"master.pal.c",      "dungeon16_16.c",     "mini16_16.c",       "minif16_16.c",
                           "alphabet_classic_8.c", "alphabet_brass_8.c", "alphabet_shadow_8.c", "alphabet_light_8.c",
                           "alphabet_heavy_8.c", "sprite16_16.c",      "sprite.pal.c"};
    std::string expected;
    for (const char *name : order)
    {
        fs::create_directory(dir / name);
        expected += std::string("Failure to write to ") + name + "\n";
    }
    EXPECT_EQ(convert().out, expected);
    for (const char *name : order)
        fs::remove(dir / name);
    EXPECT_EQ(convert().out, "");
    for (const char *name : order)
        EXPECT_TRUE(has(name)) << name;
}

TEST_F(Sheetwright, NumbersColoursInTheOrderTheyAreMet)
{
    // Every image black but for one pixel, and mini16 a second one further
    // on: the mini images are read side by side, so minif16's first pixel
    // comes before mini16's second.
    for (Image &i : images)
    {
        uint32_t special = i.name == "alphabet_classic" ? 0x101010
                           : i.name == "mini16"         ? 0x202020
                           : i.name == "minif16"        ? 0x303030
                           : i.name == "dungeon16"      ? 0x404040
                                                        : 0x505050;
        put(i.name + ".bmp", picture24(i.width, i.height, [&](int x, int y) {
                                 if (i.name == "mini16" && x == 10 && y == 0)
                                     return 0x606060u;
                                 return x == 3 && y == 0 ? special : 0u;
                             }).bytes());
    }
    RUN run = convert();
    EXPECT_EQ(run.out, "");
    std::vector<unsigned> master = arrayValues(file("master.pal.c"), "unsigned short", "master_Palette", 256);
    EXPECT_EQ(std::vector<unsigned>(master.begin() + 4, master.begin() + 11),
              (std::vector<unsigned>{packed(0x101010), packed(0x505050), packed(0x202020), packed(0x303030),
                                     packed(0x606060), packed(0x404040), 0}));
    std::vector<unsigned> sprite = arrayValues(file("sprite.pal.c"), "unsigned short", "sprite_Palette", 256);
    EXPECT_EQ(sprite[1], packed(0x505050));
    EXPECT_EQ(sprite[2], 0u);
}

TEST_F(Sheetwright, TellsColoursLostToAFullPalette)
{
    // 300 distinct colours in dungeon16 alone, with the four reserved ones
    // and black: 299 + 4 distinct, so 47 are drawn as another; 260 in the
    // sprites, 4.
    writeImages();
    for (Image &i : images)
        if (i.master && i.name != "dungeon16")
            put(i.name + ".bmp", picture24(i.width, i.height, [](int, int) { return 0u; }).bytes());
    put("dungeon16.bmp", picture24(384, 192, [](int x, int y) { uint32_t v = uint32_t(y * 384 + x) % 300;
        return v % 32 * 8 << 16 | v / 32 * 8 << 8;
    }).bytes());
    put("sprite16.bmp", picture24(384, 32, [](int x, int y) { uint32_t v = uint32_t(y * 384 + x) % 260;
        return v % 32 * 8 << 16 | v / 32 * 8 << 8;
    }).bytes());
    RUN run = convert();
    EXPECT_EQ(run.out, "47 colours lost in truncation to 256 palette.\n"
                       "4 colours lost in truncation to 256 palette in sprites.\n");
    EXPECT_TRUE(has("sprite.pal.c"));
}

// The options a build rule names its files by: the sheets read from
// --sheets DIR, the arrays written to --output-dir DIR byte for byte as a
// plain run writes them, the header (--header, with --namespace NAME its
// names NAME_...), a depfile of the sheets read and their directory for
// the stamp, and the stamp replaced by every run that wrote everything.
TEST_F(Sheetwright, ReadsAndWritesWhereTheRuleSays)
{
    writeImages();
    ASSERT_EQ(convert().status, 0);
    std::map<std::string, std::string> plain;
    for (const char *array : TILE_ARRAYS)
        plain[array] = file(array);
    fs::create_directories(dir / "art" / "ns");
    fs::create_directory(dir / "out");
    for (const Image &i : images)
        fs::rename(dir / (i.name + ".bmp"), dir / "art" / (i.name + ".bmp"));
    for (const char *array : TILE_ARRAYS)
        fs::remove(dir / array);
    const std::string rule = "--sheets art --output-dir out --header out/tileset.h --depfile out/tiles.d --stamp out/tiles.stamp";
    RUN run = this->run(SHEETWRIGHT, rule);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char *array : TILE_ARRAYS)
        EXPECT_EQ(file(std::string("out/") + array), plain[array]) << array;
    EXPECT_FALSE(has("master.pal.c"));
    const std::string header = file("out/tileset.h");
    EXPECT_EQ(header.substr(0, header.find("extern const")),
              "/* The tile sets and palettes that sheetwright wrote beside this header.\n"
              "   Generated by the build: do not edit. */\n"
              "#ifndef WRIGHTS_TILESET_H\n#define WRIGHTS_TILESET_H\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n");
    for (const char *line : {"extern const unsigned short master_Palette[256];\n", "extern const unsigned char dungeon16_Tiles[73728];\n",
                             "extern const unsigned char alphabet_heavy_Tiles[7040];\n", "#define DUNGEON16_HEIGHT 192\n",
                             "#define ALPHABET_CLASSIC_CELLS 110\n", "#define SPRITE16_CELLS 48\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    std::string depended = "out/tiles.stamp: art";
    for (const char *sheet : {"alphabet_classic", "alphabet_brass", "alphabet_shadow", "alphabet_light", "alphabet_heavy",
                              "dungeon16", "mini16", "minif16", "sprite16"})   // in the order they load
        depended += std::string(" art/") + sheet + ".bmp";
    EXPECT_EQ(file("out/tiles.d"), depended + "\n");
    EXPECT_EQ(file("out/tiles.stamp"), "");
    const auto stamped = fs::last_write_time(dir / "out" / "tiles.stamp");
    EXPECT_GE(stamped, fs::last_write_time(dir / "out" / "tileset.h"));
    fs::last_write_time(dir / "out" / "tiles.stamp", stamped - std::chrono::hours(1));
    const auto arraysTime = fs::last_write_time(dir / "out" / "master.pal.c");
    ASSERT_EQ(this->run(SHEETWRIGHT, rule).status, 0);
    EXPECT_GT(fs::last_write_time(dir / "out" / "tiles.stamp"), stamped - std::chrono::hours(1)) << "replaced";
    EXPECT_EQ(fs::last_write_time(dir / "out" / "master.pal.c"), arraysTime) << "an unchanged array keeps its time";

    // A namespace's header.
    ASSERT_EQ(this->run(SHEETWRIGHT, "--sheets art --output-dir out --header art/ns/tiles.h --namespace cave").status, 0);
    const std::string named = file("art/ns/tiles.h");
    for (const char *line : {"/* The tile set cave: the arrays that sheetwright wrote, each named cave_NAME.\n",
                             "#ifndef WRIGHTS_CAVE_TILES_H\n", "extern const unsigned char cave_dungeon16_Tiles[73728];\n",
                             "#define CAVE_DUNGEON16_HEIGHT 192\n", "#define CAVE_SPRITE_PALETTE_TRANSPARENT "})
        EXPECT_NE(named.find(line), std::string::npos) << line;

    // Messages name the sheets as read; a file beside the arrays takes no
    // sheet's place, no array's and no other's.
    fs::remove(dir / "art" / "mini16.bmp");
    run = this->run(SHEETWRIGHT, rule);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "Failed to load art/mini16.bmp\n");
    const struct
    {
        const char *arguments, *out;
    } refused[] = {
        {"--sheets art --depfile art/dungeon16.bmp", "Unable to write art/dungeon16.bmp: it is one of the sheets.\n"},
        {"--output-dir out --stamp out/master.pal.c", "Unable to write out/master.pal.c: it is one of the arrays.\n"},
        {"--header h.h --stamp ./h.h", "Unable to write h.h: it is another of the run's outputs.\n"},
    };
    for (const auto &r : refused)
    {
        SCOPED_TRACE(r.arguments);
        run = this->run(SHEETWRIGHT, r.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, r.out);
    }
}

// --strict: a set that loses colours or leaves rows out writes nothing,
// with status 3, so that every build fails until the art is mended.
TEST_F(Sheetwright, WritesNothingUnderStrictWhereTheGameWouldDrawOtherwise)
{
    writeImages();
    RUN run = this->run(SHEETWRIGHT, "--strict --stamp tiles.stamp");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string palette = file("master.pal.c");
    fs::remove(dir / "tiles.stamp");
    image("dungeon16").height = 200;
    writeImages(1);
    run = this->run(SHEETWRIGHT, "--strict --stamp tiles.stamp");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "dungeon16.bmp: rows 192 to 199 are not a whole band of 16 rows; they are left out of the tiles.\n"
                       "Nothing is written (--strict): the set loses colours or leaves rows out.\n");
    EXPECT_EQ(file("master.pal.c"), palette);
    EXPECT_FALSE(has("tiles.stamp"));
    put("sprite16.bmp", picture24(384, 32, [](int x, int y) { uint32_t v = uint32_t(y * 384 + x) % 260;
        return v % 32 * 8 << 16 | v / 32 * 8 << 8;
    }).bytes());
    image("dungeon16").height = 192;
    put("dungeon16.bmp", picture24(384, 192, [](int, int) { return 0u; }).bytes());
    run = this->run(SHEETWRIGHT, "--strict");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "4 colours lost in truncation to 256 palette in sprites.\n"
                       "Nothing is written (--strict): the set loses colours or leaves rows out.\n");
}

// Entry 255 holds the last colour to reach it: only the colours before
// that one are drawn as another, and key green there reads 0 like
// anywhere else.
TEST_F(Sheetwright, CountsOnlyColoursDrawnAsAnotherAndClearsKeyGreenAtTheLastEntry)
{
    // Distinct colours, none of them black, reserved or key green.
    auto distinct = [](int v) { return uint32_t(v % 32 * 8) << 16 | uint32_t(v / 32 * 8) << 8 | 8; };
    // The first pixels of a sheet: `count` new colours, then key green
    // where asked, then one more new colour where asked; black after.
    auto firstPixels = [&](int count, bool green, bool after) {
        std::vector<uint32_t> colours;
        for (int v = 1; v <= count; v++)
            colours.push_back(distinct(v));
        if (green)
            colours.push_back(0x00FF00);
        if (after)
            colours.push_back(distinct(count + 1));
        return colours;
    };
    const struct
    {
        const char *what;
        std::vector<uint32_t> dungeon, sprites;
        std::string out;
        unsigned master255, sprite255;   // entry 255 as written
    } cases[] = {
        {"an exact fit: 256 colours in each", firstPixels(252, false, false), firstPixels(255, false, false), "",
         packed(distinct(252)), packed(distinct(255))},
        {"one colour more in each", firstPixels(253, false, false), firstPixels(256, false, false),
         "1 colours lost in truncation to 256 palette.\n1 colours lost in truncation to 256 palette in sprites.\n",
         packed(distinct(253)), packed(distinct(256))},
        {"key green the last to reach entry 255", firstPixels(251, true, false), firstPixels(254, true, false), "", 0,
         0},
        {"key green at entry 255, then another colour", firstPixels(251, true, true), firstPixels(254, true, true),
         "1 colours lost in truncation to 256 palette.\n1 colours lost in truncation to 256 palette in sprites.\n",
         packed(distinct(252)), packed(distinct(255))},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const Image &i : images)
        {
            const std::vector<uint32_t> &first = i.name == "dungeon16" ? c.dungeon : i.name == "sprite16" ? c.sprites
                                                                                                           : std::vector<uint32_t>();
            put(i.name + ".bmp", picture24(i.width, i.height, [&](int x, int y) {
                                     size_t at = size_t(y) * i.width + x;
                                     return at < first.size() ? first[at] : 0u;
                                 }).bytes());
        }
        RUN run = convert();
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(arrayValues(file("master.pal.c"), "unsigned short", "master_Palette", 256)[255], c.master255);
        EXPECT_EQ(arrayValues(file("sprite.pal.c"), "unsigned short", "sprite_Palette", 256)[255], c.sprite255);
    }
}

// Rows below the last whole band are cut into no tile: each such sheet is
// told, in load order, and the files are written all the same.
TEST_F(Sheetwright, TellsRowsThatMakeNoWholeBand)
{
    for (Image &i : images)
        if (i.tile == 8)
            i.height = 95;
    image("dungeon16").height = 200;
    std::string told;
    for (const char *a : ALPHABETS)
        told += std::string(a) + ".bmp: rows 88 to 94 are not a whole band of 8 rows; they are left out of the tiles.\n";
    told += "dungeon16.bmp: rows 192 to 199 are not a whole band of 16 rows; they are left out of the tiles.\n";
    expectTilesRebuildEveryImage(told);

    // One row is told as one.
    image("dungeon16").height = 193;
    told.replace(told.find("dungeon16.bmp"), std::string::npos,
                 "dungeon16.bmp: row 192 is not a whole band of 16 rows; it is left out of the tiles.\n");
    expectTilesRebuildEveryImage(told);
}

TEST_F(Sheetwright, AcceptsTallerImages)
{
    for (Image &i : images)
        i.height += i.tile == 8 ? 8 : 16;
    writeImages();
    RUN run = convert();
    EXPECT_EQ(run.out, "");
    arrayValues(file("alphabet_heavy_8.c"), "unsigned char", "alphabet_heavy_Tiles", 7680);
    arrayValues(file("mini16_16.c"), "unsigned char", "mini16_Tiles", 384 * 80);
}

struct FailureCase
{
    const char *what;
    std::function<void(Sheetwright &)> change;   // applied after the images are written
    std::string printed;
};

TEST_F(Sheetwright, WritesNothingWhenAnImageIsMissingOrWrong)
{
    auto resize = [](const char *name, int width, int height) {
        return [=](Sheetwright &t) {
            t.put(std::string(name) + ".bmp", picture24(width, height, [](int, int) { return 0x808080u; }).bytes());
        };
    };
    auto remove = [](const char *name) { return [=](Sheetwright &t) { fs::remove(t.dir / (std::string(name) + ".bmp")); }; };
    const FailureCase cases[] = {
        {"the second alphabet missing", remove("alphabet_brass"), "Failed to load alphabet_brass.bmp\n"},
        {"mini16 missing, minif16 too small",
         [&](Sheetwright &t) {
             remove("mini16")(t);
             resize("minif16", 384, 48)(t);
         },
         "Failed to load mini16.bmp\n"},
        // Each size line is followed by the size of every sheet of its group
        // that loaded, so the odd one shows.
        {"minif16 too small", resize("minif16", 384, 48),
         "mini16.bmp incorrect size, must be 384x64\n  mini16.bmp is 384x64\n  minif16.bmp is 384x48\n"},
        {"mini16 and minif16 differ", resize("minif16", 384, 80),
         "mini16.bmp incorrect size, must be 384x64\n  mini16.bmp is 384x64\n  minif16.bmp is 384x80\n"},
        {"two alphabets differ", resize("alphabet_light", 80, 96),
         "alphabet_*.bmp incorrect size, must be 80x88\n  alphabet_classic.bmp is 80x88\n  alphabet_brass.bmp is 80x88\n"
         "  alphabet_shadow.bmp is 80x88\n  alphabet_light.bmp is 80x96\n  alphabet_heavy.bmp is 80x88\n"},
        {"an alphabet too narrow, one missing",
         [&](Sheetwright &t) {
             resize("alphabet_heavy", 72, 88)(t);
             remove("alphabet_brass")(t);
         },
         "Failed to load alphabet_brass.bmp\nalphabet_*.bmp incorrect size, must be 80x88\n"
         "  alphabet_classic.bmp is 80x88\n  alphabet_shadow.bmp is 80x88\n  alphabet_light.bmp is 80x88\n"
         "  alphabet_heavy.bmp is 72x88\n"},
        {"dungeon16 too wide, sprite16 too short",
         [&](Sheetwright &t) {
             resize("dungeon16", 400, 192)(t);
             resize("sprite16", 384, 16)(t);
         },
         "dungeon16.bmp incorrect size, must be 384x192\n  dungeon16.bmp is 400x192\n"
         "sprite16.bmp incorrect size, must be 384x32\n  sprite16.bmp is 384x16\n"},
        {"dungeon16 not a bitmap", [](Sheetwright &t) { t.put("dungeon16.bmp", "GIF89a"); },
         "dungeon16.bmp does not look like a bitmap!\nFailed to load dungeon16.bmp\n"},
        {"dungeon16 empty", [](Sheetwright &t) { t.put("dungeon16.bmp", ""); },
         "dungeon16.bmp does not look like a bitmap!\nFailed to load dungeon16.bmp\n"},
        {"dungeon16 a directory",
         [](Sheetwright &t) {
             fs::remove(t.dir / "dungeon16.bmp");
             fs::create_directory(t.dir / "dungeon16.bmp");
         },
         "Unable to open dungeon16.bmp for reading: it is not a regular file.\nFailed to load dungeon16.bmp\n"},
        {"sprite16 claims 2^31-1 square in 60 bytes",
         [](Sheetwright &t) {
             std::string bytes = t.file("sprite16.bmp").substr(0, 60);
             bytes.replace(18, 8, "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F");
             t.put("sprite16.bmp", bytes);
         },
         "sprite16.bmp has an unsupported size.\nFailed to load sprite16.bmp\n"},
        {"mini16 cut short", [](Sheetwright &t) { t.put("mini16.bmp", t.file("mini16.bmp").substr(0, 5000)); },
         "mini16.bmp is truncated.\nFailed to load mini16.bmp\n"},
        {"no alphabet at all",
         [&](Sheetwright &t) {
             for (const char *a : ALPHABETS)
                 remove(a)(t);
         },
         "Failed to load alphabet_classic.bmp\nFailed to load alphabet_brass.bmp\nFailed to load "
         "alphabet_shadow.bmp\nFailed to load alphabet_light.bmp\nFailed to load alphabet_heavy.bmp\n"},
        {"everything missing",
         [](Sheetwright &t) {
             for (const auto &entry : fs::directory_iterator(t.dir))
                 fs::remove(entry.path());
         },
         "Failed to load alphabet_classic.bmp\nFailed to load alphabet_brass.bmp\nFailed to load "
         "alphabet_shadow.bmp\nFailed to load alphabet_light.bmp\nFailed to load alphabet_heavy.bmp\n"
         "Failed to load dungeon16.bmp\nFailed to load mini16.bmp\nFailed to load minif16.bmp\n"
         "Failed to load sprite16.bmp\n"},
        {"a compressed sprite sheet and a 32-bit alphabet",
         [](Sheetwright &t) {
             std::string sprite = t.file("sprite16.bmp");
             sprite[30] = 1;
             t.put("sprite16.bmp", sprite);
             std::string alphabet = t.file("alphabet_shadow.bmp");
             alphabet[28] = 32;
             t.put("alphabet_shadow.bmp", alphabet);
         },
         "alphabet_shadow.bmp: Cannot support 32 bit bmp.\nOnly 24 or 8 bit supported.\n  Save it as a PNG to keep its transparency, or as a 24-bit BMP with key green (0, 255, 0) where it is transparent.\n"
         "Failed to load alphabet_shadow.bmp\n"
         "sprite16.bmp is compressed, only uncompressed or RLE8 bmp supported.\nFailed to load sprite16.bmp\n"},
    };
    for (const FailureCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        writeImages();
        c.change(*this);
        RUN run = convert();
        EXPECT_EQ(run.status, 1) << "a failed conversion fails the run";
        EXPECT_EQ(run.out, c.printed);
        expectNothingWritten();
    }
}

// The eleven arrays are one set: one that cannot be written is told, every
// one that cannot, and none is put in place, so the game never mixes a
// new palette with old tiles.
TEST_F(Sheetwright, WritesNoArrayWhereOneCannotBeWritten)
{
    writeImages();
    fs::create_directory(dir / "master.pal.c");   // cannot be opened for writing, even by root
    fs::create_symlink("/dev/full", dir / "mini16_16.c");
    RUN run = convert();
    EXPECT_EQ(run.status, 1) << "not all eleven were written";
    // Wine takes the link for a file, which fails only where it would be
    // put in place, and nothing is.
    EXPECT_EQ(run.out, testingWindowsBuild() ? "Failure to write to master.pal.c\n"
                                             : "Failure to write to master.pal.c\nFailure to write to mini16_16.c\n");
    for (const char *name : {"dungeon16_16.c", "minif16_16.c", "alphabet_heavy_8.c", "sprite16_16.c", "sprite.pal.c"})
        EXPECT_FALSE(has(name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / "mini16_16.c")) << "a link to a device stays a link";
    expectNoTemporaryFiles();
}

// A disk that fills up: each array that does not fit is told, and every
// array of the run before stays as it was, so none is left cut off and
// the set is never mixed: those that fit are not put in place either.
TEST_F(Sheetwright, LeavesNoArrayHalfWrittenOnAFullDisk)
{
    if (testingWindowsBuild())
        GTEST_SKIP() << "the limit on a file's size is the shell's, not Wine's";
    writeImages();
    ASSERT_EQ(convert().out, "");
    std::map<std::string, std::string> before;
    for (const char *array : TILE_ARRAYS)
        before[array] = file(array);
    // Other sheets, so that every array changes.
    writeImages(7);
    fs::remove(dir / "master.pal.c");
    fs::remove(dir / "sprite.pal.c");
    RUN run = runWithFileLimit(SHEETWRIGHT, "", 8);   // 4 KiB: a palette fits, no tile set does
    EXPECT_EQ(run.status, 1);
    std::string told;
    for (const char *array : {"dungeon16_16.c", "mini16_16.c", "minif16_16.c", "alphabet_classic_8.c",
                              "alphabet_brass_8.c", "alphabet_shadow_8.c", "alphabet_light_8.c", "alphabet_heavy_8.c",
                              "sprite16_16.c"})
    {
        told += std::string("Failure to write to ") + array + "\n";
        EXPECT_EQ(file(array), before[array]) << array << " is the one written before";
    }
    EXPECT_EQ(run.out, told);
    EXPECT_FALSE(has("master.pal.c"));
    EXPECT_FALSE(has("sprite.pal.c"));
    expectNoTemporaryFiles();
}

TEST_F(Sheetwright, ReportsAnOutputInADirectoryThatDoesNotExist)
{
    if (!linksAreSeen())
        GTEST_SKIP() << "a Windows program under Wine sees no link";
    writeImages();
    fs::create_symlink("missing/master.pal.c", dir / "master.pal.c");
    RUN run = convert();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Failure to write to master.pal.c\n");
    EXPECT_FALSE(has("sprite.pal.c")) << "the set is put in place whole or not at all";
}

bool testedSheetwrightReadsPng();

// In a shared directory, a link at an array's name that another user
// planted is not followed (and so no array is written); a file replaced
// through the user's own link keeps its mode.
TEST_F(Sheetwright, FollowsLinksOnlyAsTheKernelWould)
{
    if (testingWindowsBuild())
        GTEST_SKIP() << "no owners or modes on Windows";
    writeImages();
    put("victim", "secret");
    chmod((dir / "victim").c_str(), 0600);
    const fs::path shared = dir / "shared";
    makeSharedDirectory(shared);
    for (const Image &image : images)
        fs::copy_file(dir / (image.name + ".bmp"), shared / (image.name + ".bmp"));
    if (!plantForeignLink(dir / "victim", shared / "master.pal.c"))
        GTEST_SKIP() << "links owned by another user need the test to run as root";
    RUN run = runIn(shared, SHEETWRIGHT, "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Unable to open master.pal.c for writing: it is a link owned by another user in a shared directory.\n");
    EXPECT_EQ(file("victim"), "secret");
    EXPECT_EQ(modeOf(dir / "victim"), 0600u);

    EXPECT_FALSE(fs::exists(shared / "sprite.pal.c")) << "the set is put in place whole or not at all";
    fs::remove(shared / "master.pal.c");
    fs::create_symlink(dir / "victim", shared / "master.pal.c");
    EXPECT_EQ(runIn(shared, SHEETWRIGHT, "", true).status, 0) << "the user's own link is followed";
    EXPECT_EQ(file("victim").rfind("const unsigned short master_Palette[256]", 0), 0u);
    EXPECT_EQ(modeOf(dir / "victim"), 0600u);
}

// An 8-bit RLE8 BMP of 1,080 bytes that claims `width` x `height`
// pixels: its colour table, then the end of the bitmap.
static std::string rle8Claim(uint32_t width, uint32_t height)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string bytes = "BM" + le32(1080) + le32(0) + le32(1078);
    bytes += le32(40) + le32(width) + le32(height) + std::string("\1\0\x08\0", 4) + le32(1) + le32(2);
    bytes += le32(2835) + le32(2835) + le32(256) + le32(0) + std::string(1024, '\0');
    return bytes + std::string("\0\1", 2);
}

// A 1-bit PNG that claims `width` x `height` pixels, with one stored row.
static std::string pngClaim(uint32_t width, uint32_t height)
{
    PngFile png;
    png.width = width;
    png.height = height;
    png.depth = 1;
    png.colourType = PngFile::GRAY;
    png.rows.push_back(std::string(1, '\0'));
    return png.bytes();
}

// True where a run's address space can be held to a small limit: not
// under a sanitizer, valgrind or qemu, which need far more of it.
static bool canLimitAddressSpace()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return !std::getenv("WRIGHTS_WRAPPER");
#endif
#else
    return !std::getenv("WRIGHTS_WRAPPER");
#endif
}

// Only regular files are read: a FIFO or a device could be read for ever
// or wait for a writer.  A sheet's size is checked from its header before
// any memory is taken for its pixels: each of these tiny files claims a
// picture of gigabytes, and is refused at once, within a small memory
// limit (where no sanitizer or valgrind needs the address space).
TEST_F(Sheetwright, RefusesSheetsThatAreNotFilesOrClaimTooMuch)
{
    const std::string notAFile = "Unable to open dungeon16.bmp for reading: it is not a regular file.\n"
                                 "Failed to load dungeon16.bmp\n";
    const struct
    {
        const char *what;
        std::function<void(Sheetwright &)> change;
        std::string printed;
        bool png;
    } cases[] = {
        {"a FIFO", [](Sheetwright &t) { ASSERT_EQ(mkfifo((t.dir / "dungeon16.bmp").c_str(), 0600), 0); }, notAFile, false},
        {"a link to /dev/zero", [](Sheetwright &t) { fs::create_symlink("/dev/zero", t.dir / "dungeon16.bmp"); },
         notAFile, false},
        {"an RLE8 dungeon of 384 x 5,592,405 in 1,080 bytes",
         [](Sheetwright &t) { t.put("dungeon16.bmp", rle8Claim(384, 5592405)); },
         "dungeon16.bmp claims 384 x 5592405 pixels, more than the limit of 134217728; a sheet that large would make "
         "a C array of 2147483520 bytes.\nFailed to load dungeon16.bmp\n", false},
        {"an RLE8 alphabet of 65535 x 32767: its size is told, its pixels never read",
         [](Sheetwright &t) { t.put("alphabet_classic.bmp", rle8Claim(65535, 32767)); },
         "alphabet_*.bmp incorrect size, must be 80x88\n  alphabet_classic.bmp is 65535x32767\n"
         "  alphabet_brass.bmp is 80x88\n  alphabet_shadow.bmp is 80x88\n  alphabet_light.bmp is 80x88\n"
         "  alphabet_heavy.bmp is 80x88\n", false},
        {"every alphabet an RLE8 BMP of the wrong width, only measured: told as BMP sheets",
         [](Sheetwright &t) {
             for (const char *alphabet : ALPHABETS)
                 t.put(std::string(alphabet) + ".bmp", rle8Claim(65535, 32767));
         },
         "alphabet_*.bmp incorrect size, must be 80x88\n  alphabet_classic.bmp is 65535x32767\n"
         "  alphabet_brass.bmp is 65535x32767\n  alphabet_shadow.bmp is 65535x32767\n  alphabet_light.bmp is 65535x32767\n"
         "  alphabet_heavy.bmp is 65535x32767\n", false},
        {"a 1-bit PNG sprite sheet of 46340 x 46340",
         [](Sheetwright &t) { t.put("sprite16.png", pngClaim(46340, 46340)); },
         "sprite16.png incorrect size, must be 384x32\n  sprite16.png is 46340x46340\n", true},
        {"a PNG sprite sheet of 384 x 1,000,000",
         [](Sheetwright &t) { t.put("sprite16.png", pngClaim(384, 1000000)); },
         "sprite16.png claims 384 x 1000000 pixels, more than the limit of 134217728; a sheet that large would make "
         "a C array of 384000000 bytes.\nFailed to load sprite16.png\n", true},
    };
    const bool limited = canLimitAddressSpace();
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (testingWindowsBuild() && c.what[0] == 'a' && c.what[2] != 'R')
            continue;   // no FIFOs or devices for a Windows program
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        writeImages();
        if (c.png)
        {
            if (!testedSheetwrightReadsPng())
                continue;
            fs::remove(dir / "sprite16.bmp");
        }
        else if (std::string(c.what).find("alphabet") == std::string::npos)
            fs::remove(dir / "dungeon16.bmp");
        c.change(*this);
        RUN run = runIn(dir, SHEETWRIGHT, "", true, std::string(limited ? "ulimit -v 65536; " : "") + "timeout 20 ");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.printed);
        expectNothingWritten();
    }
}

// This build's sheetwright reads PNG sheets where it has libpng; the
// Windows build, made without it, never does, nor another build that
// WRIGHTS_TESTED_PNG=OFF says was made without it.
bool testedSheetwrightReadsPng()
{
#ifdef WRIGHTS_PNG
    const char *png = std::getenv("WRIGHTS_TESTED_PNG");   // OFF: the build under test has no libpng
    return !(png && std::string(png) == "OFF");
#else
    return false;
#endif
}


class SheetwrightPng : public Sheetwright
{
  protected:
    void SetUp() override
    {
        Sheetwright::SetUp();
        if (!testedSheetwrightReadsPng())
            GTEST_SKIP() << "the sheetwright under test reads no PNG sheets";
    }
    std::string pngOf(size_t i)
    {
        const Image &image = images[i];
        return pngRgb(image.width, image.height, [&](int x, int y) { return colourOf(i, x, y); }).bytes();
    }
};

TEST_F(SheetwrightPng, WritesTheSameFilesFromPngSheetsAsFromBmpSheets)
{
    writeImages();
    ASSERT_EQ(convert().out, "");
    std::vector<std::string> fromBmp;
    for (const char *array : TILE_ARRAYS)
        fromBmp.push_back(file(array));
    for (size_t i = 0; i < images.size(); i++)
    {
        fs::remove(dir / (images[i].name + ".bmp"));
        put(images[i].name + ".png", pngOf(i));
    }
    for (const char *array : TILE_ARRAYS)
        fs::remove(dir / array);
    RUN run = convert();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    for (size_t i = 0; i < fromBmp.size(); i++)
        EXPECT_TRUE(file(TILE_ARRAYS[i]) == fromBmp[i]) << TILE_ARRAYS[i] << " differs";
}

// Text and the other chunks that change no pixel are passed over, never
// kept: a sheet of sixty that each unpack to 4 MiB loads within 128 MiB.
TEST_F(SheetwrightPng, KeepsNoTextChunkInMemory)
{
    if (!canLimitAddressSpace())
        GTEST_SKIP() << "the sanitizers and wrappers need more address space than the limit";
    writeImages();
    ASSERT_EQ(convert().status, 0);
    const std::string sprites = file("sprite16_16.c");
    size_t sprite = 0;
    while (images[sprite].name != "sprite16")
        sprite++;
    PngFile png = pngRgb(384, 32, [&](int x, int y) { return colourOf(sprite, x, y); });
    const std::string text(4 * 1024 * 1024 - 64, 'a');
    std::string packed(compressBound(uLong(text.size())), '\0');
    uLongf length = uLongf(packed.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(&packed[0]), &length, reinterpret_cast<const Bytef *>(text.data()),
                        uLong(text.size()), 9),
              Z_OK);
    packed.resize(length);
    for (int i = 0; i < 60; i++)
    {
        png.ancillary.push_back(pngChunk("zTXt", "note" + std::to_string(i) + std::string(2, '\0') + packed));
        png.ancillary.push_back(pngChunk("iTXt", "text" + std::to_string(i) + std::string(1, '\0') + "\1" +
                                                    std::string(3, '\0') + packed));
    }
    fs::remove(dir / "sprite16.bmp");
    put("sprite16.png", png.bytes());
    fs::remove(dir / "sprite16_16.c");
    RUN run = runIn(dir, SHEETWRIGHT, "", true, "ulimit -v 131072; ");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(file("sprite16_16.c") == sprites) << "the same tiles as from the BMP";
}

TEST_F(SheetwrightPng, ReadsAPngOnlyWhereItsBmpIsAbsent)
{
    PngFile soft = pngRgb(384, 192, [](int, int) { return 0u; });
    soft.colourType = PngFile::RGBA;
    for (std::string &row : soft.rows)
    {
        std::string withAlpha;
        for (size_t at = 0; at < row.size(); at += 3)
            withAlpha += row.substr(at, 3) + char(255);
        row = withAlpha;
    }
    soft.rows[3][4 * 5 + 3] = char(100);   // at (5, 3)
    writeImages();
    // An indexed sprite sheet whose tRNS chunk has a bad CRC.
    PngFile indexed;
    indexed.width = 384;
    indexed.height = 32;
    indexed.colourType = PngFile::PALETTE;
    indexed.palette = std::string("\x00\xff\x00\x10\x20\x30", 6);
    indexed.transparency = std::string("\x00", 1);
    indexed.rows.assign(32, std::string(384, '\1'));
    std::string badTransparency = indexed.bytes();
    badTransparency[badTransparency.find("tRNS") + 4 + 1] ^= 1;   // the CRC after the one entry

    const struct
    {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;   // put after the nine BMPs
        std::vector<std::string> removed;
        std::string out;
        bool converts = false;
    } cases[] = {
        {"a broken PNG beside its BMP is ignored, and both are told", {{"dungeon16.png", "not a picture"}}, {},
         "dungeon16.bmp and dungeon16.png are both here; dungeon16.bmp is read.\n", true},
        // Windows takes a name in any case for the file.
        {"a sheet named in another case", {{"Dungeon16.bmp", readFile((dir / "dungeon16.bmp").string())}},
         {"dungeon16.bmp"},
         testingWindowsBuild() ? "" : "Failed to load dungeon16.bmp\n  Dungeon16.bmp differs only in case; sheet names "
                                      "are lower case.\n",
         testingWindowsBuild()},
        {"an alphabet's broken PNG is told at once",
         {{"alphabet_brass.png", "BM"}, {"dungeon16.png", soft.bytes()}},
         {"alphabet_brass.bmp", "dungeon16.bmp", "alphabet_light.bmp"},
         "alphabet_brass.png does not look like a PNG!\n"
         "Failed to load alphabet_brass.png\n"
         "Failed to load alphabet_light.bmp\n"
         "dungeon16.png has 1 partly transparent pixel (alpha 100), the first at (5, 3): only fully transparent or "
         "opaque pixels are "
         "supported.\n"
         "Failed to load dungeon16.png\n"},
        {"a tRNS that libpng cannot use", {{"sprite16.png", badTransparency}}, {"sprite16.bmp"},
         "sprite16.png is a damaged PNG (tRNS: CRC error).\nFailed to load sprite16.png\n"},
        {"a PNG of the wrong size", {{"sprite16.png", pngRgb(384, 16, [](int, int) { return 0u; }).bytes()}},
         {"sprite16.bmp"}, "sprite16.png incorrect size, must be 384x32\n  sprite16.png is 384x16\n"},
        {"mini16 a PNG, minif16 a BMP of another size", {{"mini16.png", pngRgb(384, 80, [](int, int) { return 0u; }).bytes()}},
         {"mini16.bmp"}, "mini16.png incorrect size, must be 384x64\n  mini16.png is 384x80\n  minif16.bmp is 384x64\n"},
        {"alphabets of both forms: named as BMPs",
         {{"alphabet_brass.png", pngRgb(80, 96, [](int, int) { return 0u; }).bytes()}}, {"alphabet_brass.bmp"},
         "alphabet_*.bmp incorrect size, must be 80x88\n  alphabet_classic.bmp is 80x88\n  alphabet_brass.png is 80x96\n"
         "  alphabet_shadow.bmp is 80x88\n  alphabet_light.bmp is 80x88\n  alphabet_heavy.bmp is 80x88\n"},
        {"every alphabet that loaded a PNG: named as PNGs",
         {{"alphabet_classic.png", pngRgb(80, 88, [](int, int) { return 0u; }).bytes()},
          {"alphabet_brass.png", pngRgb(80, 96, [](int, int) { return 0u; }).bytes()}},
         {"alphabet_classic.bmp", "alphabet_brass.bmp", "alphabet_shadow.bmp", "alphabet_light.bmp", "alphabet_heavy.bmp"},
         "Failed to load alphabet_shadow.bmp\nFailed to load alphabet_light.bmp\nFailed to load alphabet_heavy.bmp\n"
         "alphabet_*.png incorrect size, must be 80x88\n  alphabet_classic.png is 80x88\n  alphabet_brass.png is 80x96\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        writeImages();
        for (const auto &[name, bytes] : c.files)
            put(name, bytes);
        for (const std::string &name : c.removed)
            fs::remove(dir / name);
        RUN run = convert();
        EXPECT_EQ(run.out, c.out);
        const bool converts = c.out.empty() || c.converts;
        EXPECT_EQ(run.status, converts ? 0 : 1);
        if (converts)
            EXPECT_TRUE(has("sprite.pal.c"));
        else
            expectNothingWritten();
    }
}

TEST_F(Sheetwright, TellsAPngSheetThatABuildWithoutPngCannotRead)
{
    if (testedSheetwrightReadsPng())
        GTEST_SKIP() << "the sheetwright under test reads PNG sheets";
    writeImages();
    fs::remove(dir / "mini16.bmp");
    put("mini16.png", "\x89PNG\r\n\x1a\n");
    RUN run = convert();
    EXPECT_EQ(run.out, "mini16.png: this sheetwright was built without PNG support.\nFailed to load mini16.png\n");
    expectNothingWritten();
}

}   // namespace
