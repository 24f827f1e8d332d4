// The generated encyclopedia must compile and hold the right data: compile
// it with a walker that prints every book, entry and line, and check what
// the walker prints.

#include "harness.h"

#include <algorithm>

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

}   // namespace
