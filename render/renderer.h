// The headless cover renderer: the same window the program builds, on the
// offscreen platform, filled in as a user would and composed, its canvas
// written as a PNG file.
#pragma once

#include "base/bytes.h"
#include "base/value.h"
#include "cover/picture/refusal.h"
#include "render/text_keys.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {
class Form;
}

namespace render {

// The toolkit for a program that draws covers with no display: the
// offscreen platform at the canvas's own pixel size whatever scaling the
// caller's desktop asks for, the program's identity, and `program: message`
// on the error output for the toolkit's real errors (its notes about the
// offscreen platform are noise) and for a fatal error, which would be a
// message box in the window and ends the process with status 1 here. Once,
// from main(); the application lives as long as the result.
std::unique_ptr<QApplication> startHeadless(const char* program, char* argv0);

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
    std::optional<base::Bytes> illustrationBytes;
    QString output;
    // Attach the start skin as the program does, so that the strips where
    // the cover's picture boxes show their button-face background have the
    // skinned window's colour.
    bool skinned = true;
    // A text too long for its place is drawn smaller, down to 60 % of its
    // size, rather than cut (off: exactly the window's cover).
    bool fit = false;
    // 1: the 560x816 cover; 2: the same cover drawn at 1120x1632
    // (app::canvasImage). Nothing else is drawn.
    int scale = 1;
};

// What drawing a cover found besides its pixels.
struct Outcome {
    // The texts that their places cut even so, as indexes into kTextKeys,
    // in edit-box order.
    std::vector<int> cut;
};

// The cut texts' keys joined by commas ("subject,volume"), as a response
// header names them; empty when nothing is cut.
std::string cutKeys(const Outcome& outcome);

// One line for each cut text, to tell the user: its key, then in words what
// is cut and what would help (`fit` says whether fitting was on).
std::vector<std::string> cutNotes(const Outcome& outcome, bool fit);

// Puts a text into the form an edit box holds: every line break (LF, CR or
// CR LF) becomes CR LF, as Enter makes it in a multi-line box.
QString boxText(const QString& text);

// Reads texts from JSON: an array of six strings, or an object whose keys are
// kTextKeys (text_keys.h) (a missing key keeps the preset text). Returns an error message
// or an empty string.
QString parseTextsJson(const QByteArray& json, CoverTexts& texts);

// What drawing a cover came to: the cover, or why not. A picture (or its
// file) refused is a refusal, worded and given a status through the one
// table (cover/picture/refusal.h); anything else is a message.
struct Drawn {
    QImage cover;
    cover::picture::Refusal refusal;
    QString error;
    Outcome outcome; // with a cover: the texts cut
};

// A failure in words for the error output: "NAME: why" for a picture named
// `pictureName` that was refused, else the message.
QString failureMessage(const Drawn& drawn, const QString& pictureName);

// The name a request's picture goes by in a message: its file, or "the
// picture" for bytes already in memory.
QString pictureName(const Request& request);

// One window, built once and drawn again and again: between covers every
// box goes back to its preset text and the illustration frame back to the
// built-in picture, so a cover comes out exactly as from a new window. It
// saves building a window per cover, which costs far more than drawing one.
// Main thread only (a QApplication must exist).
class CoverWindow {
public:
    // Builds the window from the stored layout; `skinned` as in Request.
    // Check ready() before use.
    explicit CoverWindow(bool skinned);
    ~CoverWindow();
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    bool ready() const { return form_ != nullptr; }

    // The preset text of a box (an index into kTextKeys) as a person types
    // it: line breaks as LF. Empty when the window could not be built.
    QString presetText(std::size_t index) const;

    // Sets the texts, composes, sets the illustration, and returns the
    // canvas; the window is put back to its presets before it returns.
    // The illustration is a still picture: an animation's first frame only
    // is decoded, once, fitted to the frame.
    Drawn draw(const Request& request);
    // The same, with any failure as the message of failureMessage();
    // `outcome`, when given, gets what else the drawing found.
    QImage render(const Request& request, QString& error, Outcome* outcome = nullptr);

private:
    void reset();

    std::unique_ptr<app::Form> form_;
    // The boxes' preset texts and the frame's built-in picture, as built.
    std::array<base::Value, 6> presets_;
    base::Value builtInPicture_;
    std::array<bool, 6> textChanged_{};
    bool pictureChanged_ = false;
    bool fitting_ = false;
};

// A cover from a window of its own: CoverWindow(request.skinned), once.
QImage renderCover(const Request& request, QString& error, Outcome* outcome = nullptr);

// The cover's bytes as a file holds them: "png", or "jpeg" at quality 92.
// Empty with a message in `error` when the encoder fails.
QByteArray encodeCover(const QImage& cover, const char* format, QString& error);

} // namespace render
