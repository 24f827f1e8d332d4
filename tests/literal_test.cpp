// The rule of string literals, as lorewright's parts apply it: the fast
// scan stops at the very bytes the table names, and each stop is written
// as the generated code needs it.

#include "harness.h"
#include "literal.h"

namespace {

#ifdef LOREWRIGHT_SSE2
TEST(Literal, TheFastScanStopsWhereTheTableSays)
{
    for (int byte = 0; byte < 256; byte++)
        for (int place = 0; place < 16; place++)
        {
            char block[16];
            memset(block, 'a', sizeof block);
            block[place] = char(byte);
            const unsigned stops = textStops(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block)));
            const unsigned expected = isTextStop(static_cast<unsigned char>(byte)) ? 1u << place : 0u;
            ASSERT_EQ(stops, expected) << "byte " << byte << " at " << place;
        }
}
#endif

class LiteralTest : public TempDirTest
{
};

TEST_F(LiteralTest, WritesEachStopAsTheCodeNeedsIt)
{
    const struct
    {
        std::string text, literal;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"cr\rhere", "\"cr\\rhere\""},
        {"what?" "?=", "\"what?\\?=\""},   // a trigraph's end
        {"what?" "?", "\"what?" "?\""},   // none at the end
        {"bell\x07", "\"bell\x07\""},   // another control byte as it is
        {"", "\"\""},
    };
    for (const auto &c : cases)
    {
        const std::string name = (dir / "literal.txt").string();
        OUTPUT out;
        ASSERT_EQ(output_open(out, name.c_str()), REPLACE_OPEN);
        writeQuotedString(out, c.text.data(), c.text.size());
        ASSERT_TRUE(output_close(out));
        REPLACEMENT *files[] = {&out.file};
        ASSERT_EQ(replace_commitAll(files, 1), 1u);
        EXPECT_EQ(readFile(name), c.literal) << c.text;
    }
}

} // namespace
