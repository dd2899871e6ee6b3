// The cover styles: one look of the blank cover for each school subject,
// all with the same layout, so that the cover's texts land in the same
// places on every one. The pictures are drawn by tools/makepictures.
#pragma once

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace assets {

struct CoverStyle {
    const char* name; // the subject, in UTF-8: "数学"
    const char* pinyin; // its watermark's letters: "SHUXUE"
    // The band's colour at the top of the cover, 0xRRGGBB, for a small
    // swatch that stands for the style.
    std::uint32_t swatch;
    base::ByteView picture; // the cover template, a JPEG of 553x811
    base::ByteView pictureAt2x; // the same drawn at 1106x1622
};

// The styles in the order they are offered; the first, 语文, is the default
// everywhere and its picture is the stored layout's own.
std::span<const CoverStyle> coverStyles();

// The index of the style a user names: its subject ("数学") or its pinyin
// in any case ("shuxue"); nothing for any other text.
std::optional<std::size_t> findCoverStyle(std::string_view name);

// The subjects joined for a message that lists the choices:
// "语文, 数学, 英语, 物理, 化学, 历史".
std::string coverStyleNames();

// The styles as JSON, for a page that shows them as swatches:
// [{"name":"语文","pinyin":"YUWEN","swatch":"#fcc805"}, ...].
std::string coverStylesJson();

} // namespace assets
