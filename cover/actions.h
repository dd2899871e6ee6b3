// The user actions of the editing panel, and the ways a picture gets into
// the illustration frame.
#pragma once

#include "base/bytes.h"
#include "base/entry_ids.h"

#include <QString>

#include <array>

#include <cstdint>
#include <string>

namespace cover {

class PropertyAccess;

// Puts the six texts of the editing panel onto the cover, in the fixed
// order of the pairs.
void compose(PropertyAccess& access);

// The overlay label each of the six texts shows in, in edit-box order
// (编辑框1 to 编辑框6).
std::array<std::uint32_t, 6> coverTextLabels();

// Whether any box holds a text its label on the cover does not show, so
// that compose() would change the cover.
bool textsAwaitCompose(PropertyAccess& access);

// Lets the user pick a picture file and shows it in the illustration frame.
// A file that can't be read or shown leaves the frame as it was, and a
// message box says why. A cancel reads the last confirmed file again (a
// file changed on disk shows changed); with none yet it does nothing.
void loadIllustration(PropertyAccess& access);

// Loads a picture file as confirming it in the dialog does: shown, and the
// dialog's file-name setting names it (so a later cancel reads it again).
// On failure nothing changes and a message box says why; false then.
bool loadIllustrationFile(PropertyAccess& access, const QString& path);

// Shows a file in the frame without touching the file-name setting; on
// failure the frame keeps what it had and a message box says why.
bool showIllustrationFile(PropertyAccess& access, const QString& path);

// Shows picture bytes that come from no file (pasted or dropped data). The
// file-name setting is cleared, so a later cancel in the dialog keeps them.
// On failure a message box titled `title` says why; false then.
bool showIllustrationData(PropertyAccess& access, base::Bytes bytes, const QString& title);

// The open dialog's filter (GBK), and the kinds it names as one sentence of
// a message.
std::string illustrationFilter();
QString supportedKindsText();

} // namespace cover
