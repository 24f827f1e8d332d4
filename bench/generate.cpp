// Makes the benchmark's inputs:
//
//     generate encyclopedia BYTES FILE    many books of wrapped paragraphs, a
//                                         quarter of their lines indented by a tab
//     generate plain BYTES FILE           the same, every line indented by spaces
//     generate titles COUNT FILE          one book of COUNT title lines
//     generate onechar COUNT FILE         one entry of COUNT one-character lines
//     generate paragraph BYTES FILE       one entry whose body is one paragraph
//     generate tiles SCALE DIRECTORY      the nine 24-bit sheets, SCALE x 256 rows
//                                         (dungeon16 SCALE x 3072)
//
// Everything is deterministic, so every run measures the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t glb_seed = 12345;

uint32_t next()
{
    glb_seed = glb_seed * 1103515245u + 12345u;
    return glb_seed >> 8;
}

const char *const WORDS[] = {"lantern", "deep", "stone", "the", "of", "cave", "eel", "shadow", "coin", "moon",
                             "and", "a", "gallery", "flooded", "miners", "whisper", "old", "iron", "beneath", "tunnel",
                             "brass", "light", "cold", "water", "to", "in", "silent", "crown", "ember", "dust"};

std::string sentence()
{
    std::string s;
    int words = 6 + next() % 10;
    for (int i = 0; i < words; i++)
    {
        if (i)
            s += ' ';
        s += WORDS[next() % (sizeof WORDS / sizeof WORDS[0])];
    }
    s[0] = char(s[0] - 'a' + 'A');
    s += next() % 5 == 0 ? "!" : ".";
    return s;
}

// Text wrapped at about 64 columns, each line indented by four spaces or,
// when `tabbed`, by a tab one time in four; the last line of each
// paragraph is short.
void paragraph(FILE *out, size_t bytes, bool tabbed)
{
    std::string text;
    while (text.size() < bytes)
        text += (text.empty() ? "" : " ") + sentence();
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = at + 64 < text.size() ? text.rfind(' ', at + 64) : text.size();
        if (end == std::string::npos || end <= at)
            end = std::min(text.size(), at + 64);
        fputs(next() % 4 == 0 && tabbed ? "\t" : "    ", out);
        fwrite(text.data() + at, 1, end - at, out);
        fputc('\n', out);
        at = end + 1;
    }
    fputs("    The end.\n", out);
}

FILE *create(const char *path)
{
    FILE *out = fopen(path, "wb");
    if (!out)
    {
        perror(path);
        exit(1);
    }
    return out;
}

void encyclopedia(size_t bytes, const char *path, bool tabbed)
{
    FILE *out = create(path);
    for (unsigned entry = 0; ftell(out) < long(bytes); entry++)
    {
        if (entry % 50 == 0)
            fprintf(out, "# Volume %u\n\n", entry / 50);
        fprintf(out, "BOOK%u::ENTRY_%u - Entry number %u\n", entry % 97, entry, entry);
        int paragraphs = 1 + next() % 4;
        for (int p = 0; p < paragraphs; p++)
        {
            paragraph(out, 100 + next() % 500, tabbed);
            fputc('\n', out);
        }
    }
    fclose(out);
}

void titles(size_t count, const char *path)
{
    FILE *out = create(path);
    for (size_t i = 0; i < count; i++)
        fprintf(out, "BOOK::KEY_%zu - Title %zu\n", i, i);
    fclose(out);
}

void onechar(size_t count, const char *path)
{
    FILE *out = create(path);
    fputs("BOOK::KEY - Many lines\n", out);
    for (size_t i = 0; i < count; i++)
        fprintf(out, "    %c\n", char('a' + i % 26));
    fclose(out);
}

void oneParagraph(size_t bytes, const char *path)
{
    FILE *out = create(path);
    fputs("BOOK::KEY - One paragraph\n", out);
    std::string line = "    ";
    while (line.size() < 70)
        line += "long running text ";
    line += '\n';
    for (size_t written = 0; written < bytes; written += line.size())
        fputs(line.c_str(), out);
    fclose(out);
}

// A 24-bit bottom-up BMP with a 40-byte header; about 200 colours.
void sheet(const std::string &path, int width, int height, int salt)
{
    FILE *out = create(path.c_str());
    size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, uint32_t(54 + stride * height));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;
    header[28] = 24;
    fwrite(header, 1, 54, out);
    std::vector<unsigned char> row(stride, 0);
    for (int y = 0; y < height; y++)
    {
        for (int x = 0; x < width; x++)
        {
            int shade = (x / 4 + y / 4 + salt) % 24;
            row[x * 3 + 0] = static_cast<unsigned char>(shade * 8);
            row[x * 3 + 1] = static_cast<unsigned char>((salt * 40 + (x & 8)) & 0xF8);
            row[x * 3 + 2] = static_cast<unsigned char>((x ^ y) & 0x18);
        }
        fwrite(row.data(), 1, stride, out);
    }
    fclose(out);
}

void tiles(int scale, const std::string &dir)
{
    const char *alphabets[] = {"alphabet_classic", "alphabet_brass", "alphabet_shadow", "alphabet_light",
                               "alphabet_heavy"};
    for (int i = 0; i < 5; i++)
        sheet(dir + "/" + alphabets[i] + ".bmp", 80, 256 * scale, i);
    sheet(dir + "/dungeon16.bmp", 384, 3072 * scale, 5);
    sheet(dir + "/mini16.bmp", 384, 256 * scale, 6);
    sheet(dir + "/minif16.bmp", 384, 256 * scale, 6);
    sheet(dir + "/sprite16.bmp", 384, 256 * scale, 7);
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: generate encyclopedia|plain|titles|onechar|paragraph|tiles N PATH\n");
        return 2;
    }
    std::string what = argv[1];
    size_t n = strtoull(argv[2], nullptr, 10);
    if (what == "encyclopedia" || what == "plain")
        encyclopedia(n, argv[3], what == "encyclopedia");
    else if (what == "titles")
        titles(n, argv[3]);
    else if (what == "onechar")
        onechar(n, argv[3]);
    else if (what == "paragraph")
        oneParagraph(n, argv[3]);
    else if (what == "tiles")
        tiles(int(n), argv[3]);
    else
    {
        fprintf(stderr, "generate: unknown input %s\n", argv[1]);
        return 2;
    }
    return 0;
}
