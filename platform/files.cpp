#include "files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

base::Bytes readWholeFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    if (name.contains('\0'))
        return {};
    // Non-blocking, so that a named pipe picked in the dialog can't hang the
    // open; it is refused below as not a regular file.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return {};
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (takeReadLease(fd.get()) == Lease::Busy)
        return {};
    // The length now that writers are held off (it may have changed between
    // the open and the lease).
    if (::fstat(fd.get(), &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes)
        return {};
    base::Bytes bytes;
    try {
        if (!readUpTo(fd.get(), bytes, static_cast<std::size_t>(st.st_size)))
            return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return bytes;
}

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

} // namespace platform
