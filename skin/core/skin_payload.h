// The unpacked skin payload: a small tagged container of colour and metric
// tables and nine-patch images. Layout (all little-endian):
//
//   0   4  "SKNP"
//   4   2  payload version, 1
//   6   2  number of sections
//   8   -  sections, each: 4-byte tag, u32 body length, body
//
//   "NAME"  UTF-8 display name of the skin
//   "COLR"  u16 count, then count x { u16 colour id, u32 0xAARRGGBB }
//   "METR"  u16 count, then count x { u16 metric id, i16 value }
//   "IMAG"  u16 image id, u16 width, u16 height, u8 left, top, right, bottom
//           (the nine-patch margins), u8 flags, then width*height RGBA bytes
//           (straight alpha, rows top to bottom)
//
// Unknown tags and ids are skipped so that older engines read newer skins;
// every id this engine knows must be present exactly once. The tables are
// plain data: nothing here knows about widgets.
#pragma once

#include "skin_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skin::core {

enum class Colour : std::uint16_t {
    Window, // dialog and main window background (the button face)
    WindowText,
    Base, // inside edit boxes and lists
    Text,
    Button, // button face for controls the engine does not paint itself
    ButtonText,
    Highlight,
    HighlightedText,
    DisabledText,
    CaptionText,
    CaptionTextInactive,
    Link,
    ToolTipBase,
    ToolTipText,
    PushButtonText, // label on the skin's push-button images
    Count
};

enum class Metric : std::uint16_t {
    CaptionHeight,
    BorderLeft,
    BorderTop,
    BorderRight,
    BorderBottom,
    CaptionButtonWidth,
    CaptionButtonHeight,
    CaptionButtonSpacing,
    CaptionButtonRight, // gap between the right-most caption button and the edge
    TitleAlignment, // 0 left, 1 centred
    TitleBold, // 0 or 1
    TitlePixelSize, // caption font height in pixels
    TitleLeft, // gap before the icon (or the title when there is no icon)
    IconSize, // 0 hides the window icon
    EditFrameWidth, // inner inset of edit boxes, 1..3
    ButtonPressShift, // label offset of a pressed button, 0..2
    Count
};

enum class Image : std::uint16_t {
    Caption,
    CaptionInactive,
    Frame, // nine-patch for the whole window; its centre is not drawn
    ButtonNormal,
    ButtonHover,
    ButtonPressed,
    ButtonFocused,
    ButtonDisabled,
    CloseNormal, // close button, glyph included
    CloseHover,
    ClosePressed,
    CaptionButtonNormal, // background of the other caption buttons
    CaptionButtonHover,
    CaptionButtonPressed,
    GlyphMinimise, // alpha masks, tinted with the caption text colour
    GlyphMaximise,
    EditNormal,
    EditFocused,
    EditDisabled,
    Count
};

inline constexpr std::size_t kColourCount = static_cast<std::size_t>(Colour::Count);
inline constexpr std::size_t kMetricCount = static_cast<std::size_t>(Metric::Count);
inline constexpr std::size_t kImageCount = static_cast<std::size_t>(Image::Count);
inline constexpr std::uint16_t kPayloadVersion = 1;
inline constexpr std::uint16_t kMaxImageSide = 512;

// Window contract: the main window is 819x868 outside and needs 816x832 inside.
inline constexpr int kMaxHorizontalBorder = 3; // left + right
inline constexpr int kMaxVerticalChrome = 36; // caption + top + bottom

// Image flags: how the middle parts of the nine-patch fill the space.
inline constexpr std::uint8_t kTileHorizontal = 0x01;
inline constexpr std::uint8_t kTileVertical = 0x02;

struct NinePatch {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint8_t flags = 0;
    Bytes rgba; // width * height * 4
};

struct SkinData {
    std::string name;
    std::array<std::uint32_t, kColourCount> colours{};
    std::array<std::int16_t, kMetricCount> metrics{};
    std::array<NinePatch, kImageCount> images{};

    std::uint32_t colour(Colour c) const { return colours[static_cast<std::size_t>(c)]; }
    int metric(Metric m) const { return metrics[static_cast<std::size_t>(m)]; }
    const NinePatch& image(Image i) const { return images[static_cast<std::size_t>(i)]; }
};

// Parses and validates a payload; `out` is only written on success.
SkinError parsePayload(ByteView payload, SkinData& out);

// Range checks of the metrics (also applied by parsePayload).
bool metricsValid(const SkinData& s);

// Serialises a skin; parsePayload(writePayload(s)) gives s back.
Bytes writePayload(const SkinData& s);

// The whole path from a skin file to checked data: header, LZMA, payload.
SkinError decodeSkin(ByteView file, SkinData& out);

} // namespace skin::core
