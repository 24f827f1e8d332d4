// Outputs replaced whole or not at all.

#include "system.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#if defined(REPLACE_POSIX)
// A directory that is sticky and writable by all (/tmp): there, others
// may plant names, though none may move another's.
static bool isShared(const struct stat &directory)
{
    return (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// True for a link that the kernel refuses to follow where links are
// protected: in a shared directory, a link owned by neither the one who
// follows it nor the directory's owner.
static bool isForeignLink(const struct stat &link, const struct stat &directory)
{
    return isShared(directory) && link.st_uid != directory.st_uid && link.st_uid != geteuid();
}
#endif

// How much of the target is read at a time to be compared.
static const size_t SCRATCH = 1 << 16;

const char REPLACE_NOT_A_FILE[] = "Unable to open %s for writing: it is not a regular file.\n";
const char REPLACE_FOREIGN_LINK_MESSAGE[] =
    "Unable to open %s for writing: it is a link owned by another user in a shared directory.\n";
const char REPLACE_FOREIGN_FILE_MESSAGE[] =
    "Unable to open %s for writing: it is another user's file in a shared directory.\n";
const char REPLACE_TOO_MANY_FILES_MESSAGE[] = "Unable to open %s for writing: too many files are open.\n";

const char *replace_refusal(REPLACE_OPENED opened, const char *otherwise)
{
    return opened == REPLACE_FOREIGN_LINK     ? REPLACE_FOREIGN_LINK_MESSAGE
           : opened == REPLACE_FOREIGN_FILE   ? REPLACE_FOREIGN_FILE_MESSAGE
           : opened == REPLACE_TOO_MANY_FILES ? REPLACE_TOO_MANY_FILES_MESSAGE
                                              : otherwise;
}

// Why an open just failed, from errno: memory, descriptors, or the file.
static REPLACE_OPENED openFailure()
{
    return errno == ENOMEM ? REPLACE_NO_MEMORY
           : errno == EMFILE || errno == ENFILE ? REPLACE_TOO_MANY_FILES
                                                : REPLACE_CANNOT_OPEN;
}

#if defined(REPLACE_POSIX)
// The directory of `path`, opened relative to `at`, and the path's last
// part in `base`: -1 where the directory cannot be opened.  The kernel
// follows the links on the way, as it follows any.
static int openDirectoryOf(int at, const std::string &path, std::string &base)
{
    const size_t slash = path.find_last_of('/');
    base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return openat(at, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The text of the link `name` in `directory`; false where it cannot be read.
static bool readLinkAt(int directory, const char *name, std::string &text)
{
    for (size_t room = 256; room <= 65536; room *= 4)
    {
        text.resize(room);
        const ssize_t length = readlinkat(directory, name, &text[0], room);
        if (length < 0)
            return false;
        if (size_t(length) < room)
        {
            text.resize(size_t(length));
            return true;
        }
    }
    return false;
}

// The directories that outputs stand in, each opened once and shared by
// the outputs in it, so that eleven arrays on their way hold one
// descriptor for their directory, not eleven.  A directory is known by
// its device and inode, as opened.
struct OPENDIRECTORY
{
    int descriptor;
    dev_t device;
    ino_t inode;
    unsigned users;
};
static std::mutex glb_directoriesLock;
static OPENDIRECTORY glb_directories[16];

// `descriptor`, just opened, or one open already on the same directory,
// which it then gives way to.
static int shareDirectory(int descriptor)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return descriptor;
    const std::lock_guard<std::mutex> held(glb_directoriesLock);
    OPENDIRECTORY *unused = nullptr;
    for (OPENDIRECTORY &open : glb_directories)
    {
        if (open.users > 0 && open.device == status.st_dev && open.inode == status.st_ino)
        {
            open.users++;
            close(descriptor);
            return open.descriptor;
        }
        if (open.users == 0 && !unused)
            unused = &open;
    }
    if (unused)
        *unused = OPENDIRECTORY{descriptor, status.st_dev, status.st_ino, 1};
    return descriptor;
}

// Closed once its last output is done with it.
static void releaseDirectory(int descriptor)
{
    const std::lock_guard<std::mutex> held(glb_directoriesLock);
    for (OPENDIRECTORY &open : glb_directories)
        if (open.users > 0 && open.descriptor == descriptor)
        {
            if (--open.users == 0)
                close(descriptor);
            return;
        }
    close(descriptor);   // one not shared
}

// Finds where the output's file stands: out.directory, opened once, and
// out.target, its name there.  A link stays a link: the file it names is
// replaced, or made; a link is followed only as the kernel follows links
// in a shared directory.  `status` is what stands there (no type: nothing).
static REPLACE_OPENED findTarget(REPLACEMENT &out, const char *name, struct stat &status)
{
    status = {};
    out.directory = openDirectoryOf(AT_FDCWD, name, out.target);
    for (int hops = 0;; hops++)
    {
        if (out.directory < 0)
            return openFailure();
        if (out.target.empty())
            return REPLACE_NOT_REGULAR;   // a name that ends in "/"
        if (fstatat(out.directory, out.target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            const bool missing = errno == ENOENT;
            status = {};
            if (!missing)
                return openFailure();
            out.directory = shareDirectory(out.directory);
            return REPLACE_OPEN;
        }
        if (!S_ISLNK(status.st_mode))
        {
            out.directory = shareDirectory(out.directory);
            return REPLACE_OPEN;
        }
        struct stat directory;
        std::string named;
        if (fstat(out.directory, &directory) != 0)
            return openFailure();
        if (isForeignLink(status, directory))
            return REPLACE_FOREIGN_LINK;
        if (hops == 40 || !readLinkAt(out.directory, out.target.c_str(), named))
            return REPLACE_CANNOT_OPEN;
        const int next = openDirectoryOf(out.directory, named, out.target);
        const int why = errno;
        close(out.directory);
        out.directory = next;
        errno = why;
    }
}

// Opens the output's file where it stands, once, and judges what was
// opened: a device is written directly; a regular file must be this
// user's where others may plant names, gives the temporary file its
// permission bits (never more than the umask leaves), and is read
// alongside to be compared.  `mode` is -1 where there is no file yet.
static REPLACE_OPENED openTarget(REPLACEMENT &out, const char *name, int &mode)
{
    mode = -1;
    struct stat status;
    const REPLACE_OPENED found = findTarget(out, name, status);
    if (found != REPLACE_OPEN || (status.st_mode & S_IFMT) == 0)
        return found;
    if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode))
        return REPLACE_NOT_REGULAR;
    // Read and written both: a file that cannot be written to is not
    // replaced either; one that cannot be read is not compared.
    const char *const target = out.target.c_str();
    int file = openat(out.directory, target, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool readable = file >= 0;
    if (file < 0 && errno == EACCES)
        file = openat(out.directory, target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno == ENOENT ? REPLACE_OPEN : errno == ENXIO || errno == EISDIR ? REPLACE_NOT_REGULAR : openFailure();
    struct stat directory;
    if (fstat(file, &status) != 0 || fstat(out.directory, &directory) != 0)
    {
        const REPLACE_OPENED failure = openFailure();
        close(file);
        return failure;
    }
    REPLACE_OPENED opened = REPLACE_OPEN;
    if (S_ISCHR(status.st_mode))
        out.file = replace_blockingStream(file, "wb");
    else if (!S_ISREG(status.st_mode))
        opened = REPLACE_NOT_REGULAR;
    else if (isShared(directory) && status.st_uid != geteuid())
        opened = REPLACE_FOREIGN_FILE;
    else if (readable && (out.scratch = new (std::nothrow) char[SCRATCH]) != nullptr)
        out.old = fdopen(file, "rb");
    if (S_ISCHR(status.st_mode) && !out.file)
        opened = openFailure();
    if (!out.file && !out.old)
        close(file);
    mode = int(status.st_mode & 0666 & ~mode_t(replace_umaskBits()));
    return opened;
}
#else
// The same by name, where there is no directory to open: what stands at
// the name, through links, is judged before it is opened.
static REPLACE_OPENED openTarget(REPLACEMENT &out, const char *name, int &mode)
{
    mode = -1;
    out.target = name;
    const fs::file_type type = replace_typeAt(name);
    if (!replace_canTakeType(type))
        return REPLACE_NOT_REGULAR;
    if (type == fs::file_type::character)
    {
        out.file = replace_openFile(name, "wb");
        return out.file ? REPLACE_OPEN : openFailure();
    }
    std::error_code unknown;
    fs::path target = replace_path(name);
    for (int hops = 0; fs::is_symlink(fs::symlink_status(target, unknown)); hops++)
    {
        const fs::path named = fs::read_symlink(target, unknown);
        if (unknown || hops == 40)
            return REPLACE_CANNOT_OPEN;
        target = named.is_absolute() ? named : target.parent_path() / named;
    }
    out.target = replace_name(target);
    if (type != fs::file_type::regular)
        return REPLACE_OPEN;
    // A file that cannot be written to is not replaced either.
    FILE *probe = replace_openFile(out.target.c_str(), "r+b");
    if (!probe)
        return openFailure();
    fclose(probe);
    out.scratch = new (std::nothrow) char[SCRATCH];
    out.old = out.scratch ? replace_openFile(out.target.c_str(), "rb") : nullptr;
    return REPLACE_OPEN;
}
#endif

REPLACE_OPENED replace_open(REPLACEMENT &out, const char *name)
{
    replace_discard(out);
    out.matched = 0;
    out.failed = false;
    out.unchanged = false;
    int mode = -1;
    const REPLACE_OPENED opened = openTarget(out, name, mode);
    if (opened != REPLACE_OPEN)
        replace_discard(out);
    if (opened != REPLACE_OPEN || out.file)   // refused, or a device written directly
        return opened;
    replace_removeLeftTemporaries(out);
    for (unsigned attempt = 0; !out.file && attempt < 100; attempt++)
    {
        out.temporary = replace_temporaryName(out.target, attempt);
        out.file = replace_createTemporary(out, mode);
        if (!out.file && errno != EEXIST)
            break;
    }
    if (!out.file)
    {
        const REPLACE_OPENED failure = openFailure();
        out.temporary.clear();   // another's, or none
        replace_discard(out);
        return failure;
    }
    replace_lockWhileWritten(out.file);
    return REPLACE_OPEN;
}

REPLACE_OPENED replace_openFresh(REPLACEMENT &out, const char *name)
{
    const REPLACE_OPENED opened = replace_open(out, name);
    if (opened == REPLACE_OPEN && out.old)
    {
        fclose(out.old);   // nothing is compared, so nothing is left as it was
        out.old = nullptr;
    }
    return opened;
}

// The bytes written so far are not the target's: the temporary file gets
// them, from the target, and every later byte.
static void diverge(REPLACEMENT &out)
{
    if (fseek(out.old, 0, SEEK_SET) != 0)
        out.failed = true;
    for (uint64_t left = out.matched; left > 0 && !out.failed;)
    {
        const size_t length = left < SCRATCH ? size_t(left) : SCRATCH;
        if (fread(out.scratch, 1, length, out.old) != length || fwrite(out.scratch, 1, length, out.file) != length)
            out.failed = true;
        left -= length;
    }
    fclose(out.old);
    out.old = nullptr;
}

void replace_write(REPLACEMENT &out, const void *bytes, size_t length)
{
    const char *from = static_cast<const char *>(bytes);
    size_t same = 0;
    while (out.old && same < length)
    {
        const size_t piece = length - same < SCRATCH ? length - same : SCRATCH;
        if (fread(out.scratch, 1, piece, out.old) != piece || memcmp(out.scratch, from + same, piece) != 0)
            diverge(out);
        else
        {
            out.matched += piece;
            same += piece;
        }
    }
    if (!out.old && fwrite(from + same, 1, length - same, out.file) != length - same)
        out.failed = true;
}

bool replace_close(REPLACEMENT &out)
{
    if (!out.file)
        return false;
    // Bytes of the target past the last one written: the new file is shorter.
    out.unchanged = out.old && getc(out.old) == EOF && !ferror(out.old);
    if (out.old && !out.unchanged)
        diverge(out);
    if (out.old)
        fclose(out.old);
    out.old = nullptr;
    delete[] out.scratch;
    out.scratch = nullptr;
    bool written = !out.failed && !ferror(out.file);
    written = fclose(out.file) == 0 && written;
    out.file = nullptr;
    if (!written)
        replace_discard(out);
    return written;
}

// The temporary file is gone by now: the handler no longer looks there.
static void closeDirectory(REPLACEMENT &out)
{
#if defined(REPLACE_POSIX)
    if (out.directory >= 0)
        releaseDirectory(out.directory);
#endif
    out.directory = -1;
}

bool replace_commit(REPLACEMENT &out)
{
    if (out.temporary.empty())
        return true;   // a device, written directly
    if (out.unchanged || !replace_renameOver(out))
    {
        replace_discard(out);
        return out.unchanged;
    }
    replace_forgetTemporary(&out);
    out.temporary.clear();
    closeDirectory(out);
    return true;
}

// The caller has no other thread running: a signal to the process comes to
// this one, which holds it back.
size_t replace_commitAll(REPLACEMENT *const outs[], size_t count)
{
    const REPLACE_HELD before = replace_holdSignals();
    size_t placed = 0;
    while (placed < count && replace_commit(*outs[placed]))
        placed++;
    for (size_t i = placed; i < count; i++)
        replace_discard(*outs[i]);
    replace_releaseSignals(before);
    return placed;
}

REPLACEMENT::~REPLACEMENT()
{
    replace_discard(*this);
}

bool replace_writeWhole(const char *name, const void *bytes, size_t length, REPLACE_OPENED &opened, bool fresh)
{
    REPLACEMENT out;
    opened = fresh ? replace_openFresh(out, name) : replace_open(out, name);
    if (opened != REPLACE_OPEN)
        return false;
    replace_write(out, bytes, length);
    return replace_close(out) && replace_commit(out);
}

void replace_discard(REPLACEMENT &out)
{
    if (out.old)
        fclose(out.old);
    out.old = nullptr;
    delete[] out.scratch;
    out.scratch = nullptr;
    if (out.file)
        fclose(out.file);
    out.file = nullptr;
    if (!out.temporary.empty())
    {
        replace_removeNow(out);
        replace_forgetTemporary(&out);
        out.temporary.clear();
    }
    closeDirectory(out);
}
