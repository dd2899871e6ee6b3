/*
 * Holds the built-in cover styles in one static table, each with a Chinese name, an uppercase
 * pinyin name, a swatch colour and its picture at 1x and 2x. Lookup, the name list and the JSON
 * list all walk that table in the same order, so an index from findCoverStyle indexes
 * coverStyles().
 */
#include "cover_styles.h"

#include <cstdio>

// Declares, for one style, its 1x and 2x picture arrays and their sizes, named from the style, as
// in cover_wuli_data and cover_wuli_2x_data_size.
#define COVER_STYLE_DATA(style)                                                                                        \
    extern const unsigned char cover_##style##_data[];                                                                 \
    extern const std::size_t cover_##style##_data_size;                                                                \
    extern const unsigned char cover_##style##_2x_data[];                                                              \
    extern const std::size_t cover_##style##_2x_data_size;
COVER_STYLE_DATA(yuwen)
COVER_STYLE_DATA(shuxue)
COVER_STYLE_DATA(yingyu)
COVER_STYLE_DATA(wuli)
COVER_STYLE_DATA(huaxue)
COVER_STYLE_DATA(lishi)
#undef COVER_STYLE_DATA

namespace assets {

std::span<const CoverStyle> coverStyles()
{
// Expands to two initialisers after the swatch: byte views over the style's 1x picture and its 2x
// picture.
#define COVER_STYLE_PICTURES(style)                                                                                    \
    base::ByteView(cover_##style##_data, cover_##style##_data_size),                                                   \
        base::ByteView(cover_##style##_2x_data, cover_##style##_2x_data_size)
    // The swatches are the bands' top colours in tools/makepictures.
    static const CoverStyle styles[] = {
        {"语文", "YUWEN", 0xfcc805, COVER_STYLE_PICTURES(yuwen)},
        {"数学", "SHUXUE", 0x3484d6, COVER_STYLE_PICTURES(shuxue)},
        {"英语", "YINGYU", 0xe85458, COVER_STYLE_PICTURES(yingyu)},
        {"物理", "WULI", 0x7a5cc4, COVER_STYLE_PICTURES(wuli)},
        {"化学", "HUAXUE", 0x1ca48c, COVER_STYLE_PICTURES(huaxue)},
        {"历史", "LISHI", 0xb25c30, COVER_STYLE_PICTURES(lishi)},
    };
#undef COVER_STYLE_PICTURES
    // The static array converts to a span over all six entries; it is built on the first call and
    // kept for the run.
    return styles;
}

std::optional<std::size_t> findCoverStyle(std::string_view name)
{
    // Only a's ASCII lowercase letters are made uppercase; b is not folded, so it must already be
    // uppercase, as every pinyin entry is: "shuxue" matches "SHUXUE", but "SHUXUE" would not match
    // "shuxue".
    auto sameLetters = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
            if (c != b[i])
                return false;
        }
        return true;
    };
    const auto styles = coverStyles();
    // The Chinese name must match exactly, the pinyin in any letter case; the first match's index
    // is returned, so "wuli" gives 3.
    for (std::size_t i = 0; i < styles.size(); ++i)
        if (name == styles[i].name || sameLetters(name, styles[i].pinyin))
            return i;
    return std::nullopt;
}

std::string coverStyleNames()
{
    std::string names;
    for (const CoverStyle& style : coverStyles()) {
        // Joins the Chinese names in table order with a comma and a space: "语文, 数学, 英语, 物理, 化学,
        // 历史".
        if (!names.empty())
            names += ", ";
        names += style.name;
    }
    return names;
}

std::string coverStylesJson()
{
    std::string json = "[";
    for (const CoverStyle& style : coverStyles()) {
        char swatch[8];
        // The mask keeps the low 24 bits, so "#" plus six hex digits and the terminator fit in
        // eight bytes: 0x3484d6 becomes "#3484d6".
        std::snprintf(swatch, sizeof swatch, "#%06x", static_cast<unsigned>(style.swatch & 0xffffff));
        // A size above one means an entry already follows the opening bracket, so a comma goes
        // before the next one.
        if (json.size() > 1)
            json += ',';
        // Names and pinyin are plain letters: nothing to escape.
        json += std::string("{\"name\":\"") + style.name + "\",\"pinyin\":\"" + style.pinyin + "\",\"swatch\":\""
            + swatch + "\"}";
    }
    return json + "]";
}

} // namespace assets
