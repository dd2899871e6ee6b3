#include "engine_deploy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skin::core {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

void UniqueFd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

bool writeFully(int fd, base::ByteView bytes)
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

// A new, empty file under a name nobody can foresee (random letters, made
// with O_EXCL, tried again on a clash), so that nothing planted in the folder
// beforehand can stand in the way of writing the image. `temp` gets its path.
int createTemporary(const std::string& dir, std::string& temp)
{
    std::string pattern = dir + "/." + kEngineFileName + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    temp = pattern;
    // mkostemp makes the file 0600; the engine is for every user of the
    // folder to load, as a file written with the usual umask would be.
    (void)::fchmod(fd, 0644);
    return fd;
}

// The image, complete and on disk, under a fresh temporary name in `dir`;
// empty when it can't be written (nothing is left behind then).
std::string writeTemporary(const std::string& dir, base::ByteView image, const WriteAll& writeAll)
{
    std::string temp;
    const int fd = createTemporary(dir, temp);
    if (fd < 0)
        return {};
    bool ok = writeAll ? writeAll(fd, image) : writeFully(fd, image);
    if (ok) {
        markHidden(fd);
        // Nobody else may write it, whatever the umask says, or the next
        // start would not trust it (see openEngineFile).
        struct stat st;
        if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)))
            (void)::fchmod(fd, st.st_mode & 0755);
        // Durable before it gets the real name: after a crash the name holds
        // either nothing or the whole image, never an empty file.
        ok = ::fsync(fd) == 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (ok)
        return temp;
    ::unlink(temp.c_str());
    return {};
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

// Trusted: a regular file that neither someone else owns nor anyone but its
// owner may write; nobody can change it behind our back after the comparison.
bool trusted(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0)
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool sameBytes(int fd, base::ByteView image)
{
    unsigned char buffer[65536];
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return at == image.size();
        const auto got = static_cast<std::size_t>(n);
        if (got > image.size() - at || std::memcmp(buffer, image.data() + at, got) != 0)
            return false;
        at += got;
    }
}

} // namespace

DeployResult ensureEngineAt(const std::string& runDirectory, base::ByteView image, const WriteAll& writeAll)
{
    const std::string target = runDirectory + "/" + kEngineFileName;
    // lstat, not stat: a dangling symbolic link still occupies the name.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0)
        return DeployResult::Present;

    const std::string temp = writeTemporary(runDirectory, image, writeAll);
    if (!temp.empty()) {
        if (moveIntoPlace(temp, target))
            return DeployResult::Written;
        ::unlink(temp.c_str());
    }
    return ::lstat(target.c_str(), &st) == 0 ? DeployResult::Present : DeployResult::Failed;
}

bool replaceEngineAt(const std::string& runDirectory, base::ByteView image, const WriteAll& writeAll)
{
    const std::string temp = writeTemporary(runDirectory, image, writeAll);
    if (temp.empty())
        return false;
    // rename() replaces the name itself: a link is replaced, not followed,
    // and a directory refuses.
    if (::rename(temp.c_str(), (runDirectory + "/" + kEngineFileName).c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

EngineFile openEngineFile(const std::string& path, base::ByteView image)
{
    EngineFile result;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        result.state = errno == ENOENT ? EngineFileState::Missing : EngineFileState::Differs;
        return result;
    }
    result.state = EngineFileState::Differs;
    // Only a regular file is opened at all: a pipe or a device never is.
    // The open itself neither follows a link nor waits, in case the name
    // was swapped since the look.
    if (!trusted(st) || static_cast<std::uint64_t>(st.st_size) != image.size())
        return result;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !trusted(st)
        || static_cast<std::uint64_t>(st.st_size) != image.size() || !sameBytes(fd.get(), image))
        return result;
    result.state = EngineFileState::Same;
    result.fd = std::move(fd);
    return result;
}

UniqueFd engineInMemory(base::ByteView image)
{
    UniqueFd fd(::memfd_create(kEngineFileName, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.valid() || !writeFully(fd.get(), image))
        return {};
    (void)::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

const char* toString(EngineSource source)
{
    switch (source) {
    case EngineSource::None: return "none";
    case EngineSource::Beside: return "beside";
    case EngineSource::Written: return "written";
    case EngineSource::Installed: return "installed";
    case EngineSource::Memory: return "memory";
    }
    return "?";
}

EngineChoice chooseEngine(const EnginePlaces& places, base::ByteView image)
{
    EngineChoice choice;
    // Without its own folder the program neither writes nor loads anything:
    // guessing (the root folder, the current one) would do both somewhere
    // it was never asked to.
    if (!places.runDirectory)
        return choice;
    const std::string beside = *places.runDirectory + "/" + kEngineFileName;
    EngineFile found = openEngineFile(beside, image);
    if (found.state == EngineFileState::Same) {
        choice.source = EngineSource::Beside;
        choice.fd = std::move(found.fd);
        return choice;
    }
    if (places.installedDirectory) {
        EngineFile installed = openEngineFile(*places.installedDirectory + "/" + kEngineFileName, image);
        if (installed.state == EngineFileState::Same) {
            choice.source = EngineSource::Installed;
            choice.fd = std::move(installed.fd);
            return choice;
        }
    }
    if (places.mayWrite && found.state == EngineFileState::Missing) {
        const DeployResult written = ensureEngineAt(*places.runDirectory, image);
        if (written == DeployResult::Failed)
            return choice;
        // Written now, or by another instance starting at the same moment.
        EngineFile fresh = openEngineFile(beside, image);
        if (fresh.state == EngineFileState::Same) {
            choice.source = written == DeployResult::Written ? EngineSource::Written : EngineSource::Beside;
            choice.fd = std::move(fresh.fd);
            return choice;
        }
        // Something else took the name meanwhile: treated as any wrong file.
    }
    if (places.mayWrite)
        choice.repaired = replaceEngineAt(*places.runDirectory, image);
    choice.fd = engineInMemory(image);
    if (choice.fd.valid())
        choice.source = EngineSource::Memory;
    return choice;
}

} // namespace skin::core
