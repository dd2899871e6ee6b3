// Settings of the `PicBox` kind (indexes 8 to 14) and their record.
//
// Record, version 2, little-endian:
//   u32 version, u32 border style, u32 background, u32 display mode,
//   u32 play animation (1 true, else false), i32 P + P picture bytes,
//   [v2] i32 S + data source (GBK), i32 C + data column (GBK).
// A count of 0 or less means empty and no bytes follow.
#pragma once

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

namespace cover::core {

struct PicBoxSettings {
    static constexpr std::uint32_t kVersion = 2;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kBorderStyle = 8;
    static constexpr int kBackground = 9;
    static constexpr int kPicture = 10;
    static constexpr int kDisplayMode = 11;
    static constexpr int kPlayAnimation = 12;
    static constexpr int kDataSource = 13;
    static constexpr int kDataColumn = 14;

    std::int32_t borderStyle = 0; // 0..5
    base::Colour background = base::kButtonFace;
    base::Bytes picture;
    std::int32_t displayMode = 0; // 0..2
    bool playAnimation = true;
    std::string dataSource;
    std::string dataColumn;

    static base::RecordError read(base::ByteView record, PicBoxSettings& out);
    base::Bytes write() const;
    base::Value get(int index) const;
    void set(int index, const base::Value& v); // clamps border style and display mode

    bool operator==(const PicBoxSettings&) const = default;
};

} // namespace cover::core
