#include "files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_); // also drops a lease still held
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class Lease { Held, Busy, Unavailable };

// Keeps writers out while we read. On Linux a read lease does that: another
// program's open for writing (or truncate) waits until we drop the lease or
// close the file (at most the kernel's lease-break time). The lease can't be
// taken while someone holds the file open for writing, which is the
// "another program is writing it" refusal: the caller reads nothing then.
//
// Only the file's owner (or a process allowed to lease any file) may take a
// lease, and some file systems don't offer them; then the file is read
// without protection, as on a system with no way to keep writers out.
Lease takeReadLease([[maybe_unused]] int fd)
{
#if defined(F_SETLEASE) && defined(F_SETSIG)
    // A writer that wants in makes the kernel signal the lease holder, with
    // SIGIO by default, whose default action would end the process. We need
    // no notice (the lease goes as soon as the read is done), so ask for a
    // signal whose default action is to ignore it.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return Lease::Unavailable;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return Lease::Held;
    return errno == EAGAIN ? Lease::Busy : Lease::Unavailable;
#else
    return Lease::Unavailable;
#endif
}

// Reads up to `size` bytes; false on a read error. A file that ends early
// (someone shortened it without a lease to stop them) keeps what was read.
bool readUpTo(int fd, base::Bytes& out, std::size_t size)
{
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out.data() + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

} // namespace

// What a name that is no regular file names, in words.
static std::string whatItIs(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

FileRead readFile(const QString& path)
{
    FileRead out;
    const auto fail = [&out](ReadError error, std::string detail = {}) {
        out.bytes.clear();
        out.error = error;
        out.detail = std::move(detail);
        return std::move(out);
    };
    if (path.isEmpty())
        return fail(ReadError::Missing);
    const QByteArray name = QFile::encodeName(path);
    if (name.contains('\0'))
        return fail(ReadError::Missing);
    // Non-blocking, so that a named pipe picked in the dialog can't hang the
    // open; it is refused below as not a regular file, without a read.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const int e = errno;
        return e == ENOENT || e == ENOTDIR ? fail(ReadError::Missing) : fail(ReadError::Failed, std::strerror(e));
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        return fail(ReadError::Failed, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ReadError::NotRegular, whatItIs(st.st_mode));
    if (takeReadLease(fd.get()) == Lease::Busy)
        return fail(ReadError::Busy, "another program is writing it");
    // The length now that writers are held off (it may have changed between
    // the open and the lease).
    if (::fstat(fd.get(), &st) != 0)
        return fail(ReadError::Failed, std::strerror(errno));
    if (st.st_size <= 0)
        return fail(ReadError::Empty);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes)
        return fail(ReadError::TooLarge);
    try {
        if (!readUpTo(fd.get(), out.bytes, static_cast<std::size_t>(st.st_size)))
            return fail(ReadError::Failed, std::strerror(errno));
    } catch (const std::bad_alloc&) {
        return fail(ReadError::TooLarge);
    }
    if (out.bytes.empty())
        return fail(ReadError::Empty);
    return out;
}

base::Bytes readWholeFile(const QString& path)
{
    return readFile(path).bytes;
}

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

} // namespace platform
