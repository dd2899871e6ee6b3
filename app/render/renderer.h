// The headless cover renderer: the same window the program builds, on the
// offscreen platform, filled in as a user would and composed, its canvas
// written as a PNG file.
#pragma once

#include "app/core/bytes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <string>

namespace render {

// The six cover texts in the order of the edit boxes 编辑框1 to 编辑框6:
// approval note, subject, volume number, course kind, editors, publisher.
// A text left empty (std::nullopt) keeps the box's preset text.
using CoverTexts = std::array<std::optional<QString>, 6>;

struct Request {
    CoverTexts texts;
    // A picture file for the illustration frame, read as illustration
    // loading reads the file the user confirms; empty keeps the built-in one.
    QString illustration;
    // Or the picture's bytes themselves, already in memory (a server's
    // upload): taken instead of `illustration` when set, and named "the
    // picture" in an error.
    std::optional<core::Bytes> illustrationBytes;
    QString output;
    // Attach the start skin as the program does, so that the strips where
    // the cover's picture boxes show their button-face background have the
    // skinned window's colour.
    bool skinned = true;
};

// The texts' own names in a JSON object, in edit-box order.
inline constexpr const char* kTextKeys[6] = {"approval", "subject", "volume", "course", "editors", "publisher"};

// Puts a text into the form an edit box holds: every line break (LF, CR or
// CR LF) becomes CR LF, as Enter makes it in a multi-line box.
QString boxText(const QString& text);

// Reads texts from JSON: an array of six strings, or an object whose keys are
// kTextKeys (a missing key keeps the preset text). Returns an error message
// or an empty string.
QString parseTextsJson(const QByteArray& json, CoverTexts& texts);

// Builds the window from the stored layout (a QApplication must exist),
// sets the texts, composes, sets the illustration, and returns the canvas.
// `error` gets a message when the illustration file can't be read.
QImage renderCover(const Request& request, QString& error);

// The cover's bytes as a file holds them: "png", or "jpeg" at quality 92.
// Empty with a message in `error` when the encoder fails.
QByteArray encodeCover(const QImage& cover, const char* format, QString& error);

} // namespace render
