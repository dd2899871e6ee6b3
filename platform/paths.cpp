/*
 * Finds the executable through /proc/self/exe and the working directory through getcwd, each
 * growing its buffer until the answer fits. runDirectory and directoryOf cut a path at its last
 * '/'.
 */
#include "paths.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace platform {

std::string executablePath()
{
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink neither terminates nor reports truncation, so a result that fills the whole
        // buffer may be cut short: double the buffer and try again.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string directoryOf(const std::string& path)
{
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::optional<std::string> runDirectory()
{
    const std::string path = executablePath();
    // Only an absolute path gives a directory; anything else counts as unknown.
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    return directoryOf(path);
}

bool setCurrentDirectory(const std::string& dir)
{
    // An empty directory, which directoryOf gives for an executable in the root, means the root
    // itself.
    return ::chdir(dir.empty() ? "/" : dir.c_str()) == 0;
}

std::string currentDirectory()
{
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

} // namespace platform
