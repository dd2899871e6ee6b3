#include "engine_deploy.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skin::core {

namespace {

bool writeFully(int fd, ::core::ByteView bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The engine file is meant to be hidden from the user. ext4 and most Linux
// file systems have no such attribute (a leading dot is a naming convention,
// and the name is fixed), so there is nothing to do there; on a FAT medium the
// kernel exposes the DOS attributes and the hidden bit is set alone, clearing
// read-only, system and archive. Failure is of no consequence.
void markHidden(int fd)
{
    std::uint32_t attributes = ATTR_HIDDEN;
    (void)::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
}

// Moves the finished file into place unless something took the name in the
// meantime (another instance starting at the same moment).
bool moveIntoPlace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return ::rename(from.c_str(), to.c_str()) == 0; // file system without no-replace renames
    return false;
}

std::string temporaryName(const std::string& dir)
{
    static std::atomic<unsigned> serial{0};
    return dir + "/." + kEngineFileName + "." + std::to_string(::getpid()) + "."
        + std::to_string(serial++) + ".tmp";
}

} // namespace

DeployResult ensureEngineAt(const std::string& runDirectory, ::core::ByteView image, const WriteAll& writeAll)
{
    const std::string target = runDirectory + "/" + kEngineFileName;
    // lstat, not stat: a dangling symbolic link still occupies the name.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0)
        return DeployResult::Present;

    const std::string temp = temporaryName(runDirectory);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return DeployResult::Failed;
    bool ok = writeAll ? writeAll(fd, image) : writeFully(fd, image);
    if (ok) {
        markHidden(fd);
        // Durable before it gets the real name: after a crash the name holds
        // either nothing or the whole image, never an empty file.
        ok = ::fsync(fd) == 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && moveIntoPlace(temp, target))
        return DeployResult::Written;
    ::unlink(temp.c_str());
    return ::lstat(target.c_str(), &st) == 0 ? DeployResult::Present : DeployResult::Failed;
}

} // namespace skin::core
