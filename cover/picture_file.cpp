/*
 * Reads a file through platform::readFile and, when the read fails, turns its error into a picture
 * refusal of kind None, keeping whatever bytes the read returned.
 */
#include "cover/picture_file.h"

#include "platform/files.h"

namespace cover {

namespace {

picture::Error codeOf(platform::ReadError error)
{
    switch (error) {
    case platform::ReadError::None: return picture::Error::None;
    case platform::ReadError::Missing: return picture::Error::FileMissing;
    case platform::ReadError::NotRegular: return picture::Error::FileNotRegular;
    case platform::ReadError::Empty: return picture::Error::FileEmpty;
    case platform::ReadError::TooLarge: return picture::Error::FileTooLarge;
    // A busy file and any other failure both count as unreadable; the return after the switch
    // covers any value outside the listed ones.
    case platform::ReadError::Busy:
    case platform::ReadError::Failed: return picture::Error::FileUnreadable;
    }
    return picture::Error::FileUnreadable;
}

} // namespace

PictureFile readPictureFile(const QString& path)
{
    platform::FileRead read = platform::readFile(path);
    PictureFile out;
    out.bytes = std::move(read.bytes);
    // Only a failed read sets the refusal; otherwise it stays default-constructed.
    if (read.error != platform::ReadError::None)
        out.refusal = picture::Refusal{picture::Kind::None, codeOf(read.error), std::move(read.detail)};
    return out;
}

} // namespace cover
