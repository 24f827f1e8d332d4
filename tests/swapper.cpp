// A stranger at work while a run looks at their files: exchanges two
// names in a loop, as fast as it can, until it is killed.
//
//     swapper [--as UID] exchange A B    A and B trade places (both must stand)
//     swapper [--as UID] flip A B        A is renamed to B and back again
//
// With --as, a swapper started by root becomes that user first, so that
// what it renames is another user's doing.  It prints "ready" once it has
// made its first exchange; it exits 2 where the system cannot exchange
// names (no renameat2), and 3 where the first one fails otherwise (the
// user cannot reach the names), so that the test can skip with a note.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

static bool exchange(const char *a, const char *b)
{
#ifdef SYS_renameat2
    return syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--as") == 0)
    {
        const uid_t user = uid_t(strtoul(argv[2], nullptr, 10));
        if (setgid(user) != 0 || setuid(user) != 0)
        {
            perror("swapper: setuid");
            return 1;
        }
        first = 3;
    }
    if (argc - first != 3)
    {
        fputs("usage: swapper [--as UID] exchange|flip A B\n", stderr);
        return 1;
    }
    const bool flip = strcmp(argv[first], "flip") == 0;
    const char *a = argv[first + 1], *b = argv[first + 2];
    bool told = false;
    for (unsigned long turn = 0;; turn++)
    {
        bool done = flip ? rename(turn % 2 ? b : a, turn % 2 ? a : b) == 0 : exchange(a, b);
        if (!done && !flip && (errno == ENOSYS || errno == EINVAL))
            return 2;
        if (!done && !told)
        {
            perror("swapper");
            return 3;
        }
        if (done && !told)
        {
            puts("ready");
            fflush(stdout);
            told = true;
        }
    }
}
