// The generated encyclopedia must compile and hold the right data: compile
// it with a walker that prints every book, entry and line, and check what
// the walker prints.

#include "harness.h"

#include <algorithm>
#include <sstream>

namespace {

class GeneratedCode : public TempDirTest
{
  protected:
    // Generates encyclopedia.h/.cpp from `text`, builds the walker against
    // them and returns what it prints.
    std::string walk(const std::string &text, const std::string &glbdef, const std::string &standard = "-std=c++17")
    {
        put("encyclopedia.txt", text);
        put("glbdef.h", glbdef);
        RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT), "encyclopedia.txt");
        EXPECT_EQ(generated.status, 0) << generated.err;
        RUN built = run(CXX_COMPILER, standard + " -Wall -Werror -I. -o walk encyclopedia.cpp " + shellQuoted(WALKER));
        EXPECT_EQ(built.status, 0) << built.err;
        RUN walked = run("./walk");
        EXPECT_EQ(walked.status, 0);
        return walked.out;
    }
};

std::string withCRLF(const std::string &text)
{
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

const char FIXTURE[] = "# Arms and armour\n"
                       "WEAPON::SWORD - Short \"sword\"\n"
                       "    Forged in the town above, where the smiths\n"
                       "    work all night.\n"
                       "\n"
                       "\tEdge: 3 \\ 4\n"
                       "ARMOUR::CAP - Leather cap\n"
                       "    Worn\rsoft.\n"
                       "WEAPON::AXE - Axe\n";

const char FIXTURE_KEYS[] = "enum { WEAPON_SWORD = 1, WEAPON_AXE = 2, ARMOUR_CAP = 3 };\n";

const char FIXTURE_WALK[] = "book WEAPON: 2 entries\n"
                            "  entry 1 Short \"sword\": 3 lines\n"
                            "    |Forged in the town above, where the smiths work all night.|\n"
                            "    ||\n"
                            "    |    Edge: 3 \\ 4|\n"
                            "  entry 2 Axe: 1 lines\n"
                            "    ||\n"
                            "book ARMOUR: 1 entries\n"
                            "  entry 3 Leather cap: 1 lines\n"
                            "    |Worn\rsoft.|\n";

// A paragraph of 40,000 bytes, cut into pieces, with UTF-8 letters and
// escapes throughout: the program holds the text whole, and clang in
// MSVC's mode parses the source (where clang is installed).
TEST_F(GeneratedCode, HoldsLongParagraphsWholeAndParsesAsMsvcWould)
{
    std::string text;
    while (text.size() < 40000)
        text += "Zażółć gęślą \"jaźń\" \\ €😀 ";
    const std::string entry = "BOOK::LONG - Długi tekst\n    " + text + "\n";
    const std::string walked = walk(entry, "enum { BOOK_LONG = 1 };\n");
    EXPECT_EQ(walked, "book BOOK: 1 entries\n  entry 1 Długi tekst: 1 lines\n    |" + text + "|\n");
    if (run("clang++", "--version").status != 0)
        GTEST_SKIP() << "clang++ is not installed: the parse in MSVC's mode is left out";
    RUN parsed = run("clang++", "--target=x86_64-pc-windows-msvc -fms-compatibility -fsyntax-only -I. encyclopedia.cpp");
    EXPECT_EQ(parsed.status, 0) << parsed.err;
}

TEST_F(GeneratedCode, CompilesAndHoldsEveryBookEntryAndLine)
{
    EXPECT_EQ(walk(FIXTURE, FIXTURE_KEYS), FIXTURE_WALK);
    EXPECT_EQ(walk(withCRLF(FIXTURE), FIXTURE_KEYS), FIXTURE_WALK);
}

TEST_F(GeneratedCode, CompilesTheExampleWithEitherLineEnd)
{
    std::string example = readFile(EXAMPLES "/encyclopedia.txt");
    std::string keys = readFile(EXAMPLES "/glbdef.h");
    std::string printed = walk(example, keys);
    EXPECT_EQ(printed.rfind("book CREATURE: 4 entries\n  entry 100 Cave eel: 3 lines\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("book LORE: 2 entries\n"), std::string::npos);
    EXPECT_EQ(walk(withCRLF(example), keys), printed);
}

// Two encyclopedias of the same books and keys, each in its own
// namespace, live in one program, and each holds its own text.
TEST_F(GeneratedCode, KeepsTwoNamespacedEncyclopediasApartInOneProgram)
{
    const std::string lorewright = programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT);
    put("glbdef.h", "enum { HERB_MINT = 7 };\n");
    for (const char *name : {"game", "editor"})
    {
        fs::create_directory(dir / name);
        put(std::string(name) + "/encyclopedia.txt", "HERB::MINT - Marsh mint\n    Written for the " +
                                                         std::string(name) + ".\n");
        RUN generated = run(lorewright, std::string(name) + "/encyclopedia.txt --namespace " + name);
        EXPECT_EQ(generated.status, 0) << generated.err;
    }
    put("main.cpp", "#include <cstdio>\n"
                    "#include \"game/encyclopedia.h\"\n"
                    "#include \"editor/encyclopedia.h\"\n"
                    "int main()\n"
                    "{\n"
                    "    std::printf(\"%d %s|%d %s\\n\", game::NUM_ENCYCLOPEDIA_BOOKS,\n"
                    "                game::glb_encyclopedia[0]->entries[0]->lines[0], editor::NUM_ENCYCLOPEDIA_BOOKS,\n"
                    "                editor::glb_encyclopedia[0]->entries[0]->lines[0]);\n"
                    "}\n");
    RUN built = run(CXX_COMPILER, "-std=c++17 -Wall -Werror -I. -o two main.cpp game/encyclopedia.cpp "
                                  "editor/encyclopedia.cpp");
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(run("./two").out, "1 Written for the game.|1 Written for the editor.\n");
}

// A plain encyclopedia and a namespaced one meet in one source file, the
// plain header first or last, in every standard: the plain header's
// macro rewrites no constant of the namespace's.
TEST_F(GeneratedCode, MeetsAPlainAndANamespacedEncyclopediaInOneFile)
{
    const std::string lorewright = programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT);
    put("glbdef.h", "enum { HERB_MINT = 7, HERB_SAGE = 8, MOB_RAT = 9 };\n");
    fs::create_directory(dir / "base");
    fs::create_directory(dir / "mod");
    put("base/encyclopedia.txt", "HERB::MINT - Mint\n    Base.\nHERB::SAGE - Sage\nMOB::RAT - Rat\n");
    put("mod/encyclopedia.txt", "HERB::MINT - Marsh mint\n    Mod.\n");
    ASSERT_EQ(run(lorewright, "base/encyclopedia.txt --include-guard").status, 0);
    ASSERT_EQ(run(lorewright, "mod/encyclopedia.txt --include-guard --namespace mod").status, 0);
    for (const bool plainFirst : {true, false})
    {
        const std::string plain = "#include \"base/encyclopedia.h\"\n", spaced = "#include \"mod/encyclopedia.h\"\n";
        put("main.cpp", "#include <cstdio>\n" + (plainFirst ? plain + spaced : spaced + plain) +
                            "int main()\n{\n"
                            "    std::printf(\"%d %d %s %s\\n\", NUM_ENCYCLOPEDIA_BOOKS, mod::encyclopedia_book_count,\n"
                            "                glb_encyclopedia[0]->entries[0]->lines[0], mod::glb_encyclopedia[0]->entries[0]->lines[0]);\n"
                            "    return 0;\n}\n");
        for (const char *standard : {"-std=c++98", "-std=c++11", "-std=c++17", "-std=c++20"})
        {
            SCOPED_TRACE(std::string(plainFirst ? "plain first, " : "namespaced first, ") + standard);
            RUN built = run(CXX_COMPILER, std::string(standard) + " -Wall -Werror -I. -o both main.cpp base/encyclopedia.cpp "
                                                                  "mod/encyclopedia.cpp");
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(run("./both").out, "2 1 Base. Mod.\n");
        }
    }
}

// Trigraphs are read as other characters in C++11 and C++14 (and warned
// of in C++17), and an empty array is refused by pedantic compilers: the
// literals and the arrays must mean the same in every standard.
TEST_F(GeneratedCode, MeansTheSameInEveryStandard)
{
    // "@" stands for "?" here, so that this file holds no trigraph itself.
    auto marks = [](std::string text) {
        std::replace(text.begin(), text.end(), '@', '?');
        return text;
    };
    const std::string text = marks("TALK::SILENT - Nothing\n"
                                   "TALK::WHAT - What@@!\n"
                                   "    You did what@@!  Really@@=\n"
                                   "    A path@@/\n"
                                   "    @@@= @@@ @@ @ @@( @@) @@< @@> @@- @@'\n");
    const std::string keys = "enum { TALK_SILENT = 1, TALK_WHAT = 2 };\n";
    const std::string walked = marks("book TALK: 2 entries\n"
                                     "  entry 1 Nothing: 0 lines\n"
                                     "  entry 2 What@@!: 3 lines\n"
                                     "    |You did what@@!  Really@@=|\n"
                                     "    |A path@@/|\n"
                                     "    |@@@= @@@ @@ @ @@( @@) @@< @@> @@- @@'|\n");
    for (const char *standard : {"-std=c++11 -pedantic-errors", "-std=c++14 -pedantic-errors", "-std=c++17 -pedantic-errors"})
    {
        SCOPED_TRACE(standard);
        EXPECT_EQ(walk(text, keys, standard), walked);
    }
}

// The warnings a strict game builds with, C++98's and later's alike.
const char STRICT_FLAGS[] = "-Wall -Wextra -Wpedantic -Werror -Wzero-as-null-pointer-constant -Wmissing-declarations "
                            "-Wold-style-cast -Wshadow -Wundef";

// The compilers to build with: this build's, and clang++ where it is.
std::vector<std::string> compilers(const TempDirTest &test)
{
    std::vector<std::string> found = {CXX_COMPILER};
    if (test.run("clang++", "--version").status == 0)
        found.push_back("clang++");
    return found;
}

const char INDEXED[] = "ITEM::WAND - Wand of light\n"
                       "    A stick that glows.\n"
                       "ITEM::EMPTY - Nothing at all\n"
                       "MOB::RAT - Rat\n"
                       "    Bites.\n"
                       "\n"
                       "    Runs.\n";
const char INDEXED_KEYS[] = "enum { ITEM_WAND = 5, ITEM_EMPTY = 2, MOB_RAT = 900 };\n";

// The header guarded (included twice here, as a unity build does), the
// index, an entry without lines: all build warning-free under a strict
// game's flags, and the index finds every entry by key and by name.
TEST_F(GeneratedCode, BuildsUnderStrictWarningsWithItsIndex)
{
    put("lore.txt", INDEXED);
    put("glbdef.h", INDEXED_KEYS);
    RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT),
                        "lore.txt --include-guard --index --source lore.txt");
    ASSERT_EQ(generated.status, 0) << generated.err;
    fs::copy_file(dir / "lore.h", dir / "encyclopedia.h");
    put("main.cpp", "#include \"lore.h\"\n#include \"lore.h\"\n#include \"lore_index.h\"\n#include \"glbdef.h\"\n"
                    "#include <cstddef>\n#include <cstdio>\n"
                    "static const char *shown(const encyclopedia_entry *entry)\n"
                    "{\n    return entry ? entry->name : \"(none)\";\n}\n"
                    "int main()\n{\n"
                    "    const int keys[] = {ITEM_WAND, ITEM_EMPTY, MOB_RAT, 7};\n"
                    "    for (int i = 0; i < 4; i++)\n"
                    "        std::printf(\"%d %s %s\\n\", keys[i], shown(encyclopedia_find(keys[i])),\n"
                    "                    encyclopedia_key_name(keys[i]) ? encyclopedia_key_name(keys[i]) : \"(none)\");\n"
                    "    const char *names[] = {\"ITEM_EMPTY\", \"MOB_RAT\", \"ITEM_WAND\", \"ITEM\", \"MOB_RATS\", \"\"};\n"
                    "    for (int i = 0; i < 6; i++)\n"
                    "        std::printf(\"%s: %s\\n\", names[i], shown(encyclopedia_find_name(names[i])));\n"
                    "    std::printf(\"%s %s %d\\n\", encyclopedia_find_book(\"MOB\")->bookname,\n"
                    "                encyclopedia_find_book(\"mob\") ? \"found\" : \"(none)\", !encyclopedia_find_name(encyclopedia_key_name(7)));\n"
                    "    const encyclopedia_entry *empty = encyclopedia_find(ITEM_EMPTY);\n"
                    "    std::printf(\"[%s] %d\\n\", empty->lines[0], empty->numlines);\n"
                    "    return 0;\n}\n");
    const std::string expected = "5 Wand of light ITEM_WAND\n2 Nothing at all ITEM_EMPTY\n900 Rat MOB_RAT\n7 (none) (none)\n"
                                 "ITEM_EMPTY: Nothing at all\nMOB_RAT: Rat\nITEM_WAND: Wand of light\nITEM: (none)\n"
                                 "MOB_RATS: (none)\n: (none)\nMOB (none) 1\n[] 0\n";
    for (const std::string &compiler : compilers(*this))
        for (const char *standard : {"-std=c++98", "-std=c++11", "-std=c++17", "-std=c++20"})
        {
            SCOPED_TRACE(compiler + " " + standard);
            RUN built = run(compiler, std::string(standard) + " " + STRICT_FLAGS +
                                          " -Wno-long-long -I. -o game main.cpp lore.cpp lore_index.cpp");
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(run("./game").out, expected);
        }
    // Named with --name, in a directory of their own, the sources include
    // the header by its own name: no copy is needed.
    fs::remove(dir / "encyclopedia.h");
    fs::create_directory(dir / "gen");
    generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT),
                    "--index lore.txt --include-guard --output-dir gen --name lore --source lore.txt");
    ASSERT_EQ(generated.status, 0) << generated.err;
    for (const std::string &compiler : compilers(*this))
    {
        SCOPED_TRACE(compiler + " --name");
        RUN built = run(compiler, std::string("-std=c++17 ") + STRICT_FLAGS + " -Igen -I. -o game main.cpp gen/lore.cpp gen/lore_index.cpp");
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(run("./game").out, expected);
    }
}

// --parts N writes the tables as N sources, the books cut into runs of
// about one size: each compiles alone, under strict warnings, and the
// program that links them all walks the very tables of the one-file form.
// Exactly N files, whatever the books: a book larger than a part has one
// of its own, and parts with no book compile to nothing.
TEST_F(GeneratedCode, WritesTheTablesInPartsThatHoldTheSameData)
{
    std::string five, keys = "enum {\n";
    for (int b = 0; b < 5; b++)
        for (int e = 0; e < 4; e++)
        {
            const std::string key = "K" + std::to_string(b * 10 + e);
            five += "B" + std::to_string(b) + "::" + key + " - Entry " + key + "\n";
            for (int line = 0; line < (b == 2 ? 40 : 3); line++)   // book B2 outweighs the others together
                five += "    A line of the body of " + key + ", long enough to run on.\n";
            keys += "    B" + std::to_string(b) + "_" + key + ",\n";
        }
    keys += "};\n";
    const std::string one = "SOLE::ONLY - Only\n    Alone.\n";
    const struct
    {
        const char *what;
        const std::string &text;
        const char *glbdef;
        size_t parts;
    } cases[] = {
        {"five books, one part", five, nullptr, 1},
        {"five books, two parts", five, nullptr, 2},
        {"five books, seven parts", five, nullptr, 7},
        {"one book, three parts", one, "enum { SOLE_ONLY = 1 };\n", 3},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        const std::string walked = walk(c.text, c.glbdef ? c.glbdef : keys);
        const std::string whole = file("encyclopedia.cpp");
        RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT),
                            "encyclopedia.txt --index --parts " + std::to_string(c.parts));
        ASSERT_EQ(generated.status, 0) << generated.err;
        std::string sources = "encyclopedia.cpp encyclopedia_index.cpp";
        for (size_t part = 2; part <= c.parts; part++)
        {
            const std::string name = "encyclopedia_" + std::to_string(part) + ".cpp";
            ASSERT_TRUE(has(name));
            sources += " " + name;
            RUN alone = run(CXX_COMPILER, std::string("-std=c++17 ") + STRICT_FLAGS + " -I. -c -o part.o " + name);
            EXPECT_EQ(alone.status, 0) << name << ": " << alone.err;
        }
        EXPECT_FALSE(has("encyclopedia_" + std::to_string(c.parts + 1) + ".cpp"));
        if (c.parts == 1)
        {
            EXPECT_EQ(file("encyclopedia.cpp"), whole) << "one part is the one-file form";
        }
        for (const std::string &compiler : compilers(*this))
        {
            SCOPED_TRACE(compiler);
            RUN built = run(compiler, "-std=c++17 -Wall -Werror -I. -o walk " + sources + " " + shellQuoted(WALKER));
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(run("./walk").out, walked);
        }
    }
    // B2, heavier than the other four together, stands in a part of its
    // own: the books before it in the first, those after it in the third.
    put("encyclopedia.txt", five);
    ASSERT_EQ(run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT), "--parts 3 encyclopedia.txt").status, 0);
    const auto defines = [&](const std::string &name) {
        std::string books;
        const std::string text = file(name);
        for (int b = 0; b < 5; b++)
            if (text.find("const encyclopedia_book glb_encyclopedia_book_B" + std::to_string(b) + " =") != std::string::npos)
                books += "B" + std::to_string(b) + " ";
        return books;
    };
    EXPECT_EQ(defines("encyclopedia.cpp"), "B0 B1 ");
    EXPECT_EQ(defines("encyclopedia_2.cpp"), "B2 ");
    EXPECT_EQ(defines("encyclopedia_3.cpp"), "B3 B4 ");
}

// A key the game lacks is told at its title line, by every compiler; two
// keys of one value are refused by the index at its first lookup, naming
// both, not one picked silently.
TEST_F(GeneratedCode, TellsAMissingKeyAtTheWritersLineAndRefusesKeysOfOneValue)
{
    put("lore.txt", INDEXED);
    RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT),
                        "lore.txt --include-guard --index --source 'art/lore.txt'");
    ASSERT_EQ(generated.status, 0) << generated.err;
    fs::copy_file(dir / "lore.h", dir / "encyclopedia.h");
    put("glbdef.h", "enum { ITEM_WAND = 5, MOB_RAT = 900 };\n");
    std::vector<std::string> commands;
    for (const char *source : {"lore.cpp", "lore_index.cpp"})   // the tables and the index alike
    {
        for (const std::string &compiler : compilers(*this))
            commands.push_back(compiler + " -fsyntax-only -I. " + source);
        // clang in MSVC's mode, as clang-cl runs it, for the tables, which
        // include no standard header (the index's need MSVC's own).
        if (commands.size() > 1 && std::string(source) == "lore.cpp")
            commands.push_back("clang++ --target=x86_64-pc-windows-msvc -fms-compatibility -fsyntax-only -I. lore.cpp");
    }
    for (const std::string &command : commands)
    {
        SCOPED_TRACE(command);
        RUN built = run("sh", "-c " + shellQuoted(command));
        EXPECT_NE(built.status, 0);
        EXPECT_NE(built.err.find("art/lore.txt:3:"), std::string::npos) << built.err;
        EXPECT_NE(built.err.find("ITEM_EMPTY"), std::string::npos) << built.err;
    }
    put("glbdef.h", "enum { ITEM_WAND = 5, MOB_RAT = 900, ITEM_EMPTY = 5 };\n");
    put("main.cpp", "#include \"lore_index.h\"\n#include <cstdio>\nint main()\n{\n"
                    "    std::puts(\"before\");\n    std::fflush(stdout);\n    return encyclopedia_find(900) ? 0 : 1;\n}\n");
    for (const std::string &compiler : compilers(*this))
    {
        SCOPED_TRACE(compiler);
        RUN built = run(compiler, "-I. -o game main.cpp lore.cpp lore_index.cpp");
        ASSERT_EQ(built.status, 0) << "the tables and the index take two keys of one value: " << built.err;
        RUN game = run("./game", "");
        EXPECT_NE(game.status, 0);
        EXPECT_EQ(game.out, "before\n") << "nothing runs before main";
        EXPECT_EQ(game.err.rfind("encyclopedia index: the keys ITEM_WAND and ITEM_EMPTY have one value, 5; give each a "
                                 "value of its own in glbdef.h\n", 0),
                  0u) << game.err;
    }
}

// The index finds every key of a large encyclopedia, by value and by name,
// whatever order the game gave the values in, and nothing for a value no
// key has; a lookup from several threads at once, the first of them
// sorting, finds the same.
TEST_F(GeneratedCode, FindsEveryKeyOfALargeEncyclopedia)
{
    const int KEYS = 3000;
    std::string lore, keys = "enum {\n";
    uint32_t seed = 11;
    std::vector<int> values;
    for (int i = 0; i < KEYS; i++)
    {
        seed = seed * 1103515245u + 12345u;
        // Distinct (each i its own remainder), spread over most of an int, some below 0.
        values.push_back(int(int64_t(seed >> 8) % 700000 * KEYS + i - 1000000000));
        // The books first met in the reverse of their names' order.
        const std::string book = "B" + std::to_string(6 - i % 7);
        lore += book + "::K" + std::to_string(i) + " - Name " + std::to_string(i) + "\n";
        keys += "    " + book + "_K" + std::to_string(i) + " = " + std::to_string(values.back()) + ",\n";
    }
    put("lore.txt", lore);
    put("glbdef.h", keys + "};\n");
    RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT), "lore.txt --include-guard --index");
    ASSERT_EQ(generated.status, 0) << generated.err;
    fs::copy_file(dir / "lore.h", dir / "encyclopedia.h");
    std::string table = "const int values[] = {";
    for (int value : values)
        table += std::to_string(value) + ",";
    put("main.cpp", "#include \"lore.h\"\n#include \"lore_index.h\"\n#include <cstdio>\n#include <cstring>\n#include <thread>\n" +
                        table + "};\n"
                        "int main()\n{\n"
                        "    const encyclopedia_entry *found[4] = {};\n"
                        "    std::thread threads[4];\n"
                        "    for (int t = 0; t < 4; t++)\n"
                        "        threads[t] = std::thread([t, &found] { found[t] = encyclopedia_find(values[" + std::to_string(KEYS - 1) + "]); });\n"
                        "    for (std::thread &thread : threads)\n"
                        "        thread.join();\n"
                        "    int wrong = 0;\n"
                        "    for (int t = 1; t < 4; t++)\n"
                        "        wrong += found[t] != found[0] || !found[0];\n"
                        "    char name[32];\n"
                        "    for (int i = 0; i < " + std::to_string(KEYS) + "; i++)\n"
                        "    {\n"
                        "        std::snprintf(name, sizeof name, \"Name %d\", i);\n"
                        "        const encyclopedia_entry *entry = encyclopedia_find(values[i]);\n"
                        "        const char *key = encyclopedia_key_name(values[i]);\n"
                        "        wrong += !entry || std::strcmp(entry->name, name) != 0 || entry->key != values[i] || !key ||\n"
                        "                 encyclopedia_find_name(key) != entry;\n"
                        "        wrong += encyclopedia_find(values[i] + 1) != 0 && encyclopedia_find(values[i] + 1)->key != values[i] + 1;\n"
                        "    }\n"
                        "    wrong += encyclopedia_find(1000000000) != 0 || encyclopedia_key_name(1000000000) != 0;\n"
                        "    for (int b = 0; b < NUM_ENCYCLOPEDIA_BOOKS; b++)\n"
                        "        wrong += encyclopedia_find_book(glb_encyclopedia[b]->bookname) != glb_encyclopedia[b];\n"
                        "    wrong += encyclopedia_find_book(\"B7\") != 0;\n"
                        "    std::printf(\"%d wrong\\n\", wrong);\n"
                        "    return 0;\n}\n");
    for (const std::string &compiler : compilers(*this))
    {
        SCOPED_TRACE(compiler);
        RUN built = run(compiler, std::string("-std=c++11 -pthread -I. -o game main.cpp lore.cpp lore_index.cpp"));
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(run("./game").out, "0 wrong\n");
    }
}

// An encyclopedia without books has an index that finds nothing.
TEST_F(GeneratedCode, IndexesAnEncyclopediaWithoutBooks)
{
    put("lore.txt", "# nothing yet\n");
    put("glbdef.h", "");
    RUN generated = run(programUnderTest("WRIGHTS_LOREWRIGHT", BUILT_LOREWRIGHT), "lore.txt --include-guard --index");
    ASSERT_EQ(generated.status, 0) << generated.err;
    fs::copy_file(dir / "lore.h", dir / "encyclopedia.h");
    put("main.cpp", "#include \"lore_index.h\"\nint main()\n{\n"
                    "    return encyclopedia_find(1) || encyclopedia_find_name(\"A\") || encyclopedia_find_book(\"B\") ||\n"
                    "           encyclopedia_key_name(1);\n}\n");
    for (const std::string &compiler : compilers(*this))
    {
        SCOPED_TRACE(compiler);
        RUN built = run(compiler, std::string("-std=c++11 ") + STRICT_FLAGS + " -I. -o game main.cpp lore_index.cpp");
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(run("./game").status, 0);
    }
}

}   // namespace
