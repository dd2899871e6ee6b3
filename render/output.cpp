#include "output.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace render {

namespace {

std::string systemError()
{
    return std::strerror(errno);
}

bool writeAll(int fd, std::span<const unsigned char> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The process's file-creation mask, without changing it (umask() can only be
// read by setting it, which would race with any other thread creating files).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// A temporary file beside `path`, renamed over it once complete. `old` is
// the file being replaced, if any: its mode (and, for root, its owner) stay.
std::string replaceAtomically(const std::string& path, std::span<const unsigned char> bytes, const struct stat* old)
{
    const auto cut = path.rfind('/');
    const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string temp = (dir == "/" ? "" : dir) + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return systemError();
    // Owner first: a change of owner clears the set-id bits of the mode.
    if (old && ::geteuid() == 0)
        (void)::fchown(fd, old->st_uid, old->st_gid);
    bool ok = ::fchmod(fd, old ? old->st_mode & 07777 : 0666 & ~currentUmask()) == 0;
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return {};
    if (ok)
        saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return systemError();
}

// A regular file opened through a link: rewritten in place. Its space is
// reserved first where the file system can, so that a full disk refuses
// before the old content is touched.
std::string rewriteInPlace(int fd, std::span<const unsigned char> bytes)
{
    const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
    if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
        errno = r;
        return systemError();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? std::string(std::strerror(EIO)) : systemError();
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        return systemError();
    return {};
}

std::string writeThroughLink(const std::string& path, std::span<const unsigned char> bytes)
{
    // The kernel follows the link, with the system's protections for links
    // in shared folders; the link is never resolved here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemError();
    struct stat st;
    std::string error;
    if (::fstat(fd, &st) != 0)
        error = systemError();
    else if (S_ISREG(st.st_mode))
        error = rewriteInPlace(fd, bytes);
    else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        error = writeAll(fd, bytes) ? std::string() : systemError();
    else
        error = "the link leads to something that is neither a file, a named pipe nor a character device";
    if (::close(fd) != 0 && error.empty() && S_ISREG(st.st_mode))
        error = systemError();
    return error;
}

std::string writeDirectly(const std::string& path, const struct stat& seen, std::span<const unsigned char> bytes)
{
    // Waits for a reader on a named pipe, as a shell redirection does.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    struct stat st;
    std::string error;
    if (::fstat(fd, &st) != 0)
        error = systemError();
    else if ((st.st_mode & S_IFMT) != (seen.st_mode & S_IFMT))
        error = "the file was replaced while it was being opened";
    else if (!writeAll(fd, bytes))
        error = systemError();
    ::close(fd);
    return error;
}

} // namespace

bool readTextsFile(const std::string& path, std::string& out, std::string& error, std::size_t limit)
{
    // Non-blocking, so that opening a pipe without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError();
        return false;
    }
    struct stat st;
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        error = systemError();
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file (texts are read from a file, not from a pipe, device or directory)";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = "larger than 1 MiB; a texts file holds six short texts";
    } else {
        std::vector<char> buffer(limit + 1);
        std::size_t got = 0;
        ok = true;
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = systemError();
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (ok && got > limit) {
            error = "larger than 1 MiB; a texts file holds six short texts";
            ok = false;
        }
        if (ok)
            out.assign(buffer.data(), got);
    }
    ::close(fd);
    return ok;
}

std::string writeOutput(const std::string& path, std::span<const unsigned char> bytes)
{
    if (path == "-")
        return writeAll(STDOUT_FILENO, bytes) ? std::string() : systemError();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? replaceAtomically(path, bytes, nullptr) : systemError();
    if (S_ISREG(st.st_mode))
        return replaceAtomically(path, bytes, &st);
    if (S_ISLNK(st.st_mode))
        return writeThroughLink(path, bytes);
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return writeDirectly(path, st, bytes);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    return "neither a file, a named pipe nor a character device";
}

int usageError(const char* program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, message.c_str(), program);
    return 2;
}

bool optionValue(int argc, char** argv, int& i, std::string& into)
{
    if (i + 1 >= argc)
        return false;
    into = argv[++i];
    return true;
}

} // namespace render
