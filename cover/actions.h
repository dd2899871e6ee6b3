// The two user actions of the editing panel.
#pragma once

#include <cstdint>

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
void loadIllustration(PropertyAccess& access);

} // namespace cover
