// Reading a file the user picked, whole, as the illustration loader needs it,
// and where file dialogs start.
#pragma once

#include "base/bytes.h"

#include <QString>

#include <cstdint>
#include <string>

namespace platform {

// Files above this are not read at all (a picture file of this size is
// absurd, and the picture box keeps a second copy of the bytes).
inline constexpr std::uint64_t kMaxReadBytes = 256ull * 1024 * 1024;

// The whole content of the named file. While it is being read, other
// programs may read the file but not write it, where the system lets us
// keep writers out (see files.cpp). An empty byte string whenever the name
// is empty, the file can't be opened for reading (missing, access denied,
// held open for writing by another program, not a regular file), its length
// is 0 or above kMaxReadBytes, or reading fails; a read that ends early keeps
// the bytes it got. Never reports an error otherwise.
base::Bytes readWholeFile(const QString& path);

// The same read, saying why it gave no bytes.
enum class ReadError {
    None,
    Missing, // no such file (or no name)
    NotRegular, // a named pipe, a device, a directory, a socket: never read
    Empty,
    TooLarge, // above kMaxReadBytes
    Busy, // another program holds it open for writing
    Failed, // no permission, a read error
};
struct FileRead {
    base::Bytes bytes;
    ReadError error = ReadError::None;
    // What the name turned out to be ("a named pipe"), or the system's
    // words for a failure; empty when there is nothing to add.
    std::string detail;
};
FileRead readFile(const QString& path);

// The user's Pictures folder as the desktop names it (XDG user dirs) when it
// exists, else the home folder: where a file dialog with nothing to go by
// starts.
QString picturesFolder();

} // namespace platform
