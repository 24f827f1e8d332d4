// The rule of string literals.

#include "literal.h"

#include <cstring>

// "??" and one of these is a trigraph, a single other character in the
// C++ standards before 17 and in C: its second "?" is written "\?", which
// is "?" in every standard.
static const char TRIGRAPH_ENDS[] = "=/'()!<>-";

// A "?" of the text that would end a trigraph: after another, and before
// one of TRIGRAPH_ENDS (not a NUL, which ends the text).  A text's "?"
// never ends a trigraph across the join to the next: a "?" is always
// followed by two spaces there.
static bool endsTrigraph(const char *text, size_t length, size_t at)
{
    return at > 0 && text[at - 1] == '?' && at + 1 < length && text[at + 1] != 0 && strchr(TRIGRAPH_ENDS, text[at + 1]);
}

void writeLiteralByte(OUTPUT &out, const char *text, size_t length, size_t at)
{
    const char *escaped = LITERAL.escapes[static_cast<unsigned char>(text[at])];
    if (text[at] == '?' && endsTrigraph(text, length, at))
        escaped = "\\?";
    if (escaped[0] == 0)
    {
        output_write(out, text + at, 1);
        return;
    }
    out.escapes += escaped[0] == '\\';
    output_text(out, escaped);
}

// Names are short: they are looked at a byte at a time.
void writeQuotedString(OUTPUT &out, const char *text, size_t length)
{
    output_write(out, "\"", 1);
    output_openLiteral(out);
    for (size_t at = 0;; at++)
    {
        size_t plain = at;
        while (plain < length && !isTextStop(static_cast<unsigned char>(text[plain])))
            plain++;
        output_write(out, text + at, plain - at);
        if (plain == length)
            break;
        writeLiteralByte(out, text, length, plain);
        at = plain;
    }
    output_closeLiteral(out);
}
