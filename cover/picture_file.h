// A picture file read for the illustration frame, with the reason as a
// picture refusal when it gave no bytes, so the window and the renderer word
// a file's failure and a picture's through the same table.
#pragma once

#include "base/bytes.h"
#include "cover/picture/refusal.h"

#include <QString>

namespace cover {

struct PictureFile {
    base::Bytes bytes;
    picture::Refusal refusal; // code None when there are bytes
};

// Read as platform::readFile reads (a regular file, at most
// platform::kMaxReadBytes, nothing else opened for reading).
PictureFile readPictureFile(const QString& path);

} // namespace cover
