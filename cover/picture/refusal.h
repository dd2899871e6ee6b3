// Why bytes (or the file that should have held them) are not a picture, as a
// value that travels from the decoder to whoever tells the user: the window's
// message box, the renderer's error output, the server's status and reason.
//
// One table holds, for each code, a stable name for machines, the HTTP
// status a server answers with, and the sentences people read (English on
// the command line and over HTTP, Chinese in the window). Every surface goes
// through it, so a code means the same thing everywhere.
#pragma once

#include "cover/picture/picture.h"

#include <string>

namespace cover::picture {

struct Refusal {
    Kind kind = Kind::None; // what the first bytes said (None for a file that gave none)
    Error code = Error::None;
    // The decoding library's own reason, or what a file turned out to be
    // ("a named pipe"); empty when there is nothing to add to the code.
    std::string detail;

    explicit operator bool() const { return code != Error::None; }
};

// A decode's outcome as a refusal (code None when it made a picture).
Refusal refusalOf(const Result& result);

struct RefusalText {
    Error code;
    const char* name; // "picture-too-large": stable, for logs, headers and tests
    int httpStatus; // 413 for too large, 422 for everything about the content
    const char* english; // "the picture is too large ..."
    const char* chinese; // UTF-8, the window's words: "图片太大"
};

// The row for `code`; every code has one.
const RefusalText& refusalText(Error code);

// The English sentence for a refusal: the table's words, the kinds shown
// for an unrecognised picture, and the detail in brackets where there is
// one: "the picture's data is damaged (chunk limits exceeded)".
std::string describe(const Refusal& refusal);

// The window's words (UTF-8): the table's sentence, no detail.
std::string describeChinese(const Refusal& refusal);

} // namespace cover::picture
