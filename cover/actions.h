// The user actions of the editing panel, and the ways a picture gets into
// the illustration frame.
#pragma once

#include "app/core/bytes.h"

#include <QString>

#include <cstdint>
#include <string>

namespace cover {

class PropertyAccess;

// Entry ids of the controls the actions reach, as the stored layout has them.
namespace entry {
inline constexpr std::uint32_t EditBox1 = 0x16010020;
inline constexpr std::uint32_t EditBox2 = 0x1601001F;
inline constexpr std::uint32_t EditBox3 = 0x1601001E;
inline constexpr std::uint32_t EditBox4 = 0x1601001D;
inline constexpr std::uint32_t EditBox5 = 0x1601001C;
inline constexpr std::uint32_t EditBox6 = 0x16010018;
inline constexpr std::uint32_t Label1 = 0x16010026;
inline constexpr std::uint32_t Label2 = 0x16010025;
inline constexpr std::uint32_t Label3 = 0x16010024;
inline constexpr std::uint32_t Label4 = 0x16010023;
inline constexpr std::uint32_t Label5 = 0x16010022;
inline constexpr std::uint32_t Label8 = 0x1601009F;
inline constexpr std::uint32_t PicBox2 = 0x16010038;
inline constexpr std::uint32_t CommonDlg1 = 0x16010088;
} // namespace entry

// Puts the six texts of the editing panel onto the cover, in the fixed
// order of the pairs.
void compose(PropertyAccess& access);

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
bool showIllustrationData(PropertyAccess& access, core::Bytes bytes, const QString& title);

// The open dialog's filter (GBK), and the kinds it names as one sentence of
// a message.
std::string illustrationFilter();
QString supportedKindsText();

} // namespace cover
