// Outputs replaced whole or not at all: each is written under a temporary
// name beside it and renamed over its name only once it is whole, so an
// interrupted or failed run leaves the last good file as it was.
#pragma once

#include <filesystem>

#include <cstdint>
#include <cstdio>
#include <string>

// One output on its way.  While every byte written matches the target's,
// it is only compared; at the first that differs, the bytes so far are
// copied into the temporary file and the rest goes there too.  So an
// output that comes out the same is never written, and the target keeps
// its time.  The temporary file is known by name to the signal handler,
// so a REPLACEMENT stays where it is made, and a run that ends early
// (memory refused, say) gives it up as it goes.
struct REPLACEMENT
{
    FILE *file = nullptr;      // the temporary file, or the device written directly
    FILE *old = nullptr;       // the target, while every byte so far matches it
    char *scratch = nullptr;   // where the target's bytes are read to be compared
    uint64_t matched = 0;      // bytes written that match the target's
    bool failed = false;       // a write that did not reach the file
    bool unchanged = false;    // once closed: the target holds exactly these bytes
    int directory = -1;        // where the target stands, opened once (POSIX); -1: the names are paths
    std::string target;        // the file that is replaced: the name, or the file its link names
    std::string temporary;     // ".NAME.XXXXXX" beside the target; empty for a device

    REPLACEMENT() = default;
    REPLACEMENT(const REPLACEMENT &) = delete;
    REPLACEMENT &operator=(const REPLACEMENT &) = delete;
    ~REPLACEMENT();
};

// How an open ended.
enum REPLACE_OPENED
{
    REPLACE_OPEN,          // ready to be written
    REPLACE_CANNOT_OPEN,   // the target or its temporary cannot be written
    REPLACE_NOT_REGULAR,   // a directory, FIFO or socket: refused before anything is written
    REPLACE_FOREIGN_LINK,  // a link the kernel would not follow: refused before anything is written
    REPLACE_FOREIGN_FILE,  // another user's file in a shared directory: refused before anything is written
    REPLACE_TOO_MANY_FILES,// the process or the system has no descriptor left (ulimit -n)
    REPLACE_NO_MEMORY
};

// False for a name that no output can take: a directory, a FIFO or a
// socket, directly or through a link.  REPLACE_NOT_A_FILE tells it.
bool replace_canTake(const char *name);
extern const char REPLACE_NOT_A_FILE[];   // "Unable to open %s for writing: it is not a regular file.\n"
// A link at an output name, or on the way from it to its file, is followed
// only as the kernel follows links in a shared directory (sticky and
// writable by all): there, one owned by neither this user nor the
// directory's owner is refused, as REPLACE_FOREIGN_LINK tells.
extern const char REPLACE_FOREIGN_LINK_MESSAGE[];
// An old output there that another user owns is refused too: they could
// write to it, or have made it wider open than this user would.
extern const char REPLACE_FOREIGN_FILE_MESSAGE[];
extern const char REPLACE_TOO_MANY_FILES_MESSAGE[];   // "Unable to open %s for writing: too many files are open.\n"
// The message (a format of the name) for an open that ended `opened`: the
// ones above for their outcomes, `otherwise` for any other.
const char *replace_refusal(REPLACE_OPENED opened, const char *otherwise);
// The file `name` opened to be read, and judged by what was opened: null
// where it cannot be opened, or, with `regular` false, where it is not a
// regular file (a directory, a device, a FIFO, which is never waited
// for), as REPLACE_NOT_A_FILE_TO_READ tells.
FILE *replace_openToRead(const char *name, bool &regular);
extern const char REPLACE_NOT_A_FILE_TO_READ[];   // "Unable to open %s for reading: it is not a regular file.\n"
// An open file's size in bytes, from its start, where it is left: -1
// where it cannot seek.  And a seek to any place of it from its start.
// Both past 2 GiB wherever long is 32 bits (i686, armhf, Windows).
int64_t replace_sizeOf(FILE *file);
bool replace_seek(FILE *file, uint64_t offset);
// True where the two names are one file: through any spelling of their
// paths or links, and where either is not there yet, where both would
// be made at the same place.
bool replace_sameFile(const char *first, const char *second);
// Binary, so every line ends in a single line feed on every platform.  A
// character device (/dev/null, /dev/full) cannot be replaced, and is
// written directly.  Every name is looked at once: the target and its
// temporary file are opened in the target's directory, opened once.  The
// temporary file takes the mode of the file it replaces, so that replacing
// a private file never widens it, and never more than the umask leaves.
REPLACE_OPENED replace_open(REPLACEMENT &out, const char *name);
// The same, for a file that takes this moment's time even where its bytes
// stay the same (a build tool's stamp): it is always replaced.
REPLACE_OPENED replace_openFresh(REPLACEMENT &out, const char *name);
// Every byte of the output goes through here; a failure is told by
// replace_close.
void replace_write(REPLACEMENT &out, const void *bytes, size_t length);
// Closes the file; true when all of it was written.  Nothing is replaced
// yet, and a file not written whole is removed.
bool replace_close(REPLACEMENT &out);
// Puts a closed temporary file in place; false (and it is removed) when it
// cannot be.  New bytes the same as the target's leave the target as it
// was: its time too, so that nothing that includes it is built again.
bool replace_commit(REPLACEMENT &out);
// Gives up an output: its temporary file is removed, the target untouched.
void replace_discard(REPLACEMENT &out);
// A small file replaced whole by `length` bytes, open to commit: false
// when it was not, the target then as it was and `opened` telling how the
// open ended (REPLACE_OPEN where the write or the close failed).  `fresh`:
// replace_openFresh's, replaced even where the bytes stay the same.
bool replace_writeWhole(const char *name, const void *bytes, size_t length, REPLACE_OPENED &opened, bool fresh = false);
// A set of outputs put in place as one: the `count` closed replacements
// of `outs`, in order, in one short phase during which the signals that
// end a run (SIGINT, SIGTERM, SIGHUP, SIGPIPE) are held back, and taken
// once it is over.  Returns how many were put in place: all of them, or
// those before the first that could not be, the rest given up.  Only
// SIGKILL, or the power going, inside the phase can leave a set part old,
// part new.
size_t replace_commitAll(REPLACEMENT *const outs[], size_t count);

// At the start of a program: a standard descriptor that is closed is
// taken, so that no output can take its number, and the signals that end
// a run remove its temporary files first.
void replace_guardRun();
// Removes the temporary files of the run; safe in a signal handler.
void replace_removeTemporaries();
// False when a message could not be written to `stream` (closed, full, a
// broken pipe), after telling so on `other` if that can be written.
bool replace_messagesTold(FILE *stream, FILE *other);

// Names are UTF-8 inside the programs, on every system: on Windows the
// arguments as the user typed them (main is handed them through the ANSI
// code page), a name as a path, and a path as a name.  Where memory or the
// system refuses, the arguments stay as main had them.
char **replace_typedArguments(int &argc, char **argv);
std::filesystem::path replace_path(const char *name);
FILE *replace_openFile(const char *name, const char *mode);
std::string replace_name(const std::filesystem::path &path);
// A name as a Make rule (or a depfile) reads it: a space or a "#" escaped
// with a backslash, and a backslash before one doubled; a "$" doubled.
std::string replace_makeName(const std::string &name);
