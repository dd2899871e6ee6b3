// Settings of the `Button` kind (indexes 8 to 13) and their record.
//
// Record, version 1, little-endian:
//   u32 version, u32 button type, u32 horizontal alignment,
//   u32 vertical alignment, u32 P + picture, u32 F + font record,
//   u32 C + caption (GBK).
#pragma once

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

namespace cover::core {

// "按钮" in GBK, the caption of a button made without a record.
inline const std::string kDefaultButtonCaption = "\xB0\xB4\xC5\xA5";

struct ButtonSettings {
    static constexpr std::uint32_t kVersion = 1;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kPicture = 8;
    static constexpr int kButtonType = 9;
    static constexpr int kCaption = 10;
    static constexpr int kHAlign = 11;
    static constexpr int kVAlign = 12;
    static constexpr int kFont = 13;

    base::Bytes picture;
    std::int32_t buttonType = 0; // 1: the window's default button
    std::string caption = kDefaultButtonCaption;
    std::int32_t hAlign = 1;
    std::int32_t vAlign = 1;
    base::Bytes font;

    static base::RecordError read(base::ByteView record, ButtonSettings& out);
    base::Bytes write() const;
    base::Value get(int index) const;
    void set(int index, const base::Value& v);

    bool operator==(const ButtonSettings&) const = default;
};

} // namespace cover::core
