// Settings of the `TransLabel` kind (indexes 8 to 14) and their record.
//
// Record, version 1, little-endian:
//   u32 version, i32 text effect, u32 text colour, i32 horizontal alignment,
//   i32 vertical alignment, i32 word wrap (the reverse of their indexes),
//   u32 F + font record, u32 C + caption (GBK; a zero byte ends it).
#pragma once

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

namespace cover::core {

// "透明标签" in GBK, the caption of a label made without a record.
inline const std::string kDefaultLabelCaption = "\xCD\xB8\xC3\xF7\xB1\xEA\xC7\xA9";

struct TransLabelSettings {
    static constexpr std::uint32_t kVersion = 1;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kCaption = 8;
    static constexpr int kTextEffect = 9;
    static constexpr int kFont = 10;
    static constexpr int kTextColour = 11;
    static constexpr int kHAlign = 12;
    static constexpr int kWordWrap = 13;
    static constexpr int kVAlign = 14;

    std::string caption = kDefaultLabelCaption;
    std::int32_t textEffect = 0; // 0 none 1 sunken 2 raised 3 shadow
    base::Bytes font; // a 60-byte font record or anything else (= default font)
    base::Colour textColour = 0;
    std::int32_t hAlign = 0; // 0 left 1 centre 2 right
    std::int32_t wordWrap = 0; // 1 on, anything else off
    std::int32_t vAlign = 1; // 0 top 1 centre 2 bottom

    static base::RecordError read(base::ByteView record, TransLabelSettings& out);
    base::Bytes write() const;
    base::Value get(int index) const;
    // Clamps effect to 0..3 and alignments to 0..2; everything else is
    // stored unchanged.
    void set(int index, const base::Value& v);

    bool operator==(const TransLabelSettings&) const = default;
};

} // namespace cover::core
