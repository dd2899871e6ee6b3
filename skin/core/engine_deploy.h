// The skin engine's file: writing it out next to the executable, checking a
// file that claims to be it, and choosing what gets loaded.
//
// The program carries the engine's exact image, so nothing but that image is
// ever loaded: a file on disk is used only when it is a regular file that we
// (or root) own, that nobody else may write, and that matches the image byte
// for byte; it is then loaded through the very descriptor that was compared,
// so the name can't be swapped in between. Anything else under the name (a
// torn copy, another library, an older build, a pipe, a link, a directory) is
// replaced where the folder lets us, and the image is loaded from memory.
#pragma once

#include "base/bytes.h"

#include <functional>
#include <optional>
#include <string>

namespace skin::core {

inline constexpr const char* kEngineFileName = "SkinH_EL.dll";

// An open file descriptor, closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

private:
    int fd_ = -1;
};

enum class DeployResult {
    Present, // something of that name was already there; nothing written
    Written, // the image now stands under the real name
    Failed, // could not write; nothing is left under the real name
};

// Writes `bytes` to an open file descriptor, all of it or nothing useful:
// returns false on any error. The default writes in a loop until done; tests
// pass one that fails midway to stand in for a full disk or a killed process.
using WriteAll = std::function<bool(int fd, base::ByteView bytes)>;

// Makes sure "<runDirectory>/SkinH_EL.dll" exists. Anything of that name
// (file, directory, dangling symbolic link) counts as present and is left
// alone here. Otherwise the image is written to a temporary name in the same
// directory and renamed into place, so that the real name only ever holds the
// complete image.
DeployResult ensureEngineAt(const std::string& runDirectory, base::ByteView image, const WriteAll& writeAll = {});

// Puts the image under "<runDirectory>/SkinH_EL.dll" whatever stands there
// now (a file, a pipe, a symbolic link - the link itself, never its target),
// through a temporary file renamed over it. A directory stays. False when the
// folder does not let us; the old entry is then untouched.
bool replaceEngineAt(const std::string& runDirectory, base::ByteView image, const WriteAll& writeAll = {});

enum class EngineFileState {
    Missing, // nothing of that name
    Same, // a trusted regular file holding exactly the image
    Differs, // anything else: other bytes, other owner, not a regular file
};

struct EngineFile {
    EngineFileState state = EngineFileState::Missing;
    UniqueFd fd; // open for reading when Same
};

// Looks at `path` without following a final symbolic link and without
// blocking (a named pipe or a device is never read), and compares a regular
// file with the image. Never maps the file, so a file cut short can't fault.
EngineFile openEngineFile(const std::string& path, base::ByteView image);

// The image in an anonymous memory file, sealed against any change; an
// invalid descriptor when the system has none to give.
UniqueFd engineInMemory(base::ByteView image);

// Where the engine may come from.
struct EnginePlaces {
    // The executable's folder; none when it can't be determined, and then
    // nothing is loaded or written at all.
    std::optional<std::string> runDirectory;
    // The folder an installed copy keeps its engine in (absolute), if any.
    std::optional<std::string> installedDirectory;
    // The program writes the engine out next to itself when it is missing;
    // the renderer writes nothing but its picture.
    bool mayWrite = true;
};

enum class EngineSource {
    None, // nothing to load: no run directory, or missing and not writable
    Beside, // the file next to the executable, as found
    Written, // the file next to the executable, written out just now
    Installed, // the installed copy in the library folder
    Memory, // the carried image, from memory
};
const char* toString(EngineSource source);

struct EngineChoice {
    EngineSource source = EngineSource::None;
    UniqueFd fd; // what to load (dlopen "/proc/self/fd/N"); invalid for None
    bool repaired = false; // a wrong file next to the executable was replaced
};

// Decides what to load, writing or repairing the file next to the executable
// on the way where `places` allows it:
//   1. a correct file next to the executable is used as it is;
//   2. else a correct installed copy is used, and nothing is written;
//   3. else a missing file is written out (the program only), and used;
//      if it can't be written, there is nothing to load;
//   4. else (a wrong file, or the renderer) the wrong file is replaced where
//      the folder lets us (the program only), and the image is loaded from
//      memory.
EngineChoice chooseEngine(const EnginePlaces& places, base::ByteView image);

} // namespace skin::core
