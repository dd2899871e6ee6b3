// Ids of the stored layout's entries that code reaches by id, named after
// the entries' stored names. Every user takes them from here, so a layout
// change is one edit.
#pragma once

#include <cstdint>

namespace base::entry {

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
// The cover itself: what is saved, copied and rendered is this box drawn
// with everything on it.
inline constexpr std::uint32_t PicBox1 = 0x16010021;
// The illustration frame on the cover.
inline constexpr std::uint32_t PicBox2 = 0x16010038;
inline constexpr std::uint32_t CommonDlg1 = 0x16010088;

} // namespace base::entry
